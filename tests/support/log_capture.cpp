// Standard-error capture: liblog on a host writes "TAG P MM-DD HH:MM:SS PID TID message\n".
#include "log_capture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zuvo::test {

namespace {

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

// OpenCV's own log lines, which share standard error with the records.
bool isOpenCvLine(const std::string &line)
{
    static const std::regex cv(R"(^\[ ?(FATAL|ERROR|WARN|INFO|DEBUG|VERBOSE|VERB)[: ])");
    return std::regex_search(line, cv);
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

std::string prefixed(const char *function, int line, const std::string &text)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "[ %-24.24s - %-4d ] ", function, line);
    return buffer + text;
}

LogCapture::LogCapture()
{
    char templ[] = "/tmp/zuvo_log_XXXXXX";
    const int fd = mkstemp(templ);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    path_ = templ;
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
    static const std::regex header(R"(^(\S+) ([VDIWEF]) \d\d-\d\d \d\d:\d\d:\d\d(\.\d+)? +\d+ +\d+ )");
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
        std::smatch m;
        if (std::regex_search(line, m, header)) {
            records_.push_back(LogRecord{priorityOf(m[2].str()[0]), m[1].str(), line.substr(m[0].length())});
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
