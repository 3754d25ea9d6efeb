// Captures what liblog writes to standard error and parses it back into records.
#ifndef ZUVO_TEST_LOG_CAPTURE_H
#define ZUVO_TEST_LOG_CAPTURE_H

#include <string>
#include <vector>

namespace zuvo::test {

struct LogRecord {
    int priority;        // 2 verbose .. 7 fatal
    std::string tag;
    std::string message; // as formatted, liblog's own line end removed

    bool operator==(const LogRecord &other) const
    {
        return priority == other.priority && tag == other.tag && message == other.message;
    }
};

std::ostream &operator<<(std::ostream &os, const LogRecord &record);

// The library's records: tag "Zuvo_For_Andriod".
LogRecord zuvoRecord(int priority, const std::string &message);

// The library's records with the fixed prefix: priority 4 (information) and 6 (error).
LogRecord info(const char *function, int line, const std::string &text);
LogRecord error(const char *function, int line, const std::string &text);

// Expected record sequences put together from pieces.
std::vector<LogRecord> operator+(std::vector<LogRecord> a, const std::vector<LogRecord> &b);

// printf into a string, for building expected message texts.
__attribute__((format(printf, 1, 2))) std::string formatted(const char *format, ...);

// Formats the library's fixed prefix, "[ %-24.24s - %-4d ] ", followed by text.
std::string prefixed(const char *function, int line, const std::string &text);

// Redirects fd 2 into a temporary file from construction until stop() (or destruction); a
// sanitizer's report still goes to the standard error the process started with.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Restores standard error and returns the records, in order. Idempotent.
    const std::vector<LogRecord> &stop();

    // Lines that were not part of a log record (OpenCV's own warnings, for example).
    const std::vector<std::string> &otherLines();

    // The raw captured text.
    const std::string &raw();

private:
    void parse();
    int savedFd_ = -1;
    std::string path_;
    bool stopped_ = false;
    std::string raw_;
    std::vector<LogRecord> records_;
    std::vector<std::string> other_;
};

} // namespace zuvo::test

#endif // ZUVO_TEST_LOG_CAPTURE_H
