// Standard-error capture: liblog on a host writes "TAG P MM-DD HH:MM:SS PID TID message\n".
#include "log_capture.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

// Defined only where a sanitizer runtime is linked in.
extern "C" void __sanitizer_set_report_fd(void *fd) __attribute__((weak));

namespace zuvo::test {

namespace {

// A sanitizer that halts the test inside a capture would leave its report in the capture file,
// unread: its reports go to the standard error the process started with instead.
void keepSanitizerReportsOnStandardError()
{
    if (__sanitizer_set_report_fd == nullptr)
        return;
    static const bool kept = [] {
        const int original = dup(STDERR_FILENO);
        if (original >= 0)
            __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<std::uintptr_t>(original)));
        return original >= 0;
    }();
    (void)kept;
}

int priorityOf(char letter)
{
    switch (letter) {
    case 'V': return 2;
    case 'D': return 3;
    case 'I': return 4;
    case 'W': return 5;
    case 'E': return 6;
    case 'F': return 7;
    default: return 0;
    }
}

// OpenCV's own log lines, which share standard error with the records: "[ WARN:0@0.001] ...".
bool isOpenCvLine(const std::string &line)
{
    static const char *const levels[] = {"FATAL", "ERROR", "WARN", "INFO", "DEBUG", "VERBOSE", "VERB"};
    if (line.empty() || line[0] != '[')
        return false;
    size_t pos = 1;
    if (pos < line.size() && line[pos] == ' ')
        ++pos;
    for (const char *level : levels) {
        const size_t n = std::strlen(level);
        if (line.compare(pos, n, level) == 0 && pos + n < line.size() && (line[pos + n] == ':' || line[pos + n] == ' '))
            return true;
    }
    return false;
}

bool isDigits(const std::string &text, size_t pos, size_t count)
{
    if (pos + count > text.size())
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[pos + i])))
            return false;
    return true;
}

// Matches liblog's "TAG P MM-DD HH:MM:SS[.mmm]  PID  TID " header; returns its length or 0.
size_t headerLength(const std::string &line, std::string &tag, char &letter)
{
    const size_t tagEnd = line.find(' ');
    if (tagEnd == 0 || tagEnd == std::string::npos || tagEnd + 2 >= line.size())
        return 0;
    letter = line[tagEnd + 1];
    if (priorityOf(letter) == 0 || line[tagEnd + 2] != ' ')
        return 0;
    size_t pos = tagEnd + 3;
    // MM-DD HH:MM:SS
    if (!isDigits(line, pos, 2) || line.compare(pos + 2, 1, "-") != 0 || !isDigits(line, pos + 3, 2) ||
        line.compare(pos + 5, 1, " ") != 0 || !isDigits(line, pos + 6, 2) || line.compare(pos + 8, 1, ":") != 0 ||
        !isDigits(line, pos + 9, 2) || line.compare(pos + 11, 1, ":") != 0 || !isDigits(line, pos + 12, 2))
        return 0;
    pos += 14;
    if (pos < line.size() && line[pos] == '.') {
        ++pos;
        while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])))
            ++pos;
    }
    for (int field = 0; field < 2; ++field) { // pid, tid
        const size_t start = pos;
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos == start)
            return 0;
        const size_t digits = pos;
        while (pos < line.size() && std::isdigit(static_cast<unsigned char>(line[pos])))
            ++pos;
        if (pos == digits)
            return 0;
    }
    if (pos >= line.size() || line[pos] != ' ')
        return 0;
    tag = line.substr(0, tagEnd);
    return pos + 1;
}

} // namespace

std::ostream &operator<<(std::ostream &os, const LogRecord &record)
{
    return os << "{" << record.priority << ", " << record.tag << ", \"" << record.message << "\"}";
}

LogRecord zuvoRecord(int priority, const std::string &message)
{
    return LogRecord{priority, "Zuvo_For_Andriod", message};
}

std::string formatted(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    return text;
}

std::string prefixed(const char *function, int line, const std::string &text)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "[ %-24.24s - %-4d ] ", function, line);
    return buffer + text;
}

LogRecord info(const char *function, int line, const std::string &text)
{
    return zuvoRecord(4, prefixed(function, line, text));
}

LogRecord error(const char *function, int line, const std::string &text)
{
    return zuvoRecord(6, prefixed(function, line, text));
}

std::vector<LogRecord> operator+(std::vector<LogRecord> a, const std::vector<LogRecord> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

LogCapture::LogCapture()
{
    char templ[] = "/tmp/zuvo_log_XXXXXX";
    const int fd = mkstemp(templ);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    path_ = templ;
    keepSanitizerReportsOnStandardError();
    std::fflush(stderr);
    savedFd_ = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

LogCapture::~LogCapture()
{
    stop();
}

const std::vector<LogRecord> &LogCapture::stop()
{
    if (stopped_)
        return records_;
    stopped_ = true;
    std::fflush(stderr);
    dup2(savedFd_, STDERR_FILENO);
    close(savedFd_);
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    raw_ = content.str();
    std::remove(path_.c_str());
    parse();
    return records_;
}

const std::vector<std::string> &LogCapture::otherLines()
{
    stop();
    return other_;
}

const std::string &LogCapture::raw()
{
    stop();
    return raw_;
}

void LogCapture::parse()
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < raw_.size()) {
        const auto end = raw_.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(raw_.substr(start));
            break;
        }
        lines.push_back(raw_.substr(start, end - start));
        start = end + 1;
    }
    // A record's message runs until the next header line; liblog ends each record with one
    // line feed, so a message that ends in "\n" shows an empty line before the next header.
    LogRecord *current = nullptr;
    for (const auto &line : lines) {
        std::string tag;
        char letter = 0;
        if (const size_t length = headerLength(line, tag, letter)) {
            records_.push_back(LogRecord{priorityOf(letter), tag, line.substr(length)});
            current = &records_.back();
        } else if (isOpenCvLine(line) || current == nullptr) {
            other_.push_back(line);
        } else {
            current->message += "\n" + line;
        }
    }
    // Every record was followed by liblog's own line feed, which the split consumed, so the
    // message text is complete; a message ending in "\n" carries its empty last line here.
}

} // namespace zuvo::test
