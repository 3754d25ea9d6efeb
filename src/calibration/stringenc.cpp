// String helpers of the list parsers: brace removal, splitting, number conversion, case conversion.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

#include "zuvo_settings.h"

namespace {

// The classic locale keeps the text free of digit grouping and of a comma as decimal point,
// whatever locale the host has made global.
template <typename T>
std::string numberText(T value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    std::istringstream in(out.str());
    in.imbue(std::locale::classic());
    std::string word;
    in >> word;
    return word;
}

int upper(int c)
{
    return std::toupper(c);
}

int lower(int c)
{
    return std::tolower(c);
}

// The by-value forms stop at the first NUL, as the C string functions see the text.
void convert(std::string &str, int (*fn)(int), bool stopAtNul)
{
    for (char &c : str) {
        if (stopAtNul && c == '\0') {
            break;
        }
        c = static_cast<char>(fn(static_cast<unsigned char>(c)));
    }
}

} // namespace

stringenc::stringenc() = default;
stringenc::~stringenc() = default;

std::string stringenc::remove_char(std::string &str, char ch)
{
    std::string::size_type kept = 0;
    for (char c : str) {
        if (c != ch) {
            str[kept++] = c;
        }
    }
    str.resize(kept);
    return str;
}

std::vector<std::string> stringenc::split(std::string &str, const char *delim)
{
    // strtok's cut without its hidden position, so that two parses may run at once.
    const char *set = delim != nullptr ? delim : "";
    std::vector<std::string> pieces;
    const char *p = str.c_str();
    for (;;) {
        p += std::strspn(p, set);
        if (*p == '\0') {
            break;
        }
        const std::size_t length = std::strcspn(p, set);
        pieces.emplace_back(p, length);
        p += length;
    }
    return pieces;
}

std::string stringenc::int2str(int value)
{
    return numberText(value);
}

std::string stringenc::float2str(double value)
{
    return numberText(value);
}

int stringenc::str2int(std::string &str)
{
    // atoi's result on overflow is undefined; strtol saturates, and the narrowing to int is what
    // the platforms' atoi do with that value.
    return static_cast<int>(std::strtol(str.c_str(), nullptr, 10));
}

double stringenc::str2float(std::string &str)
{
    return std::strtod(str.c_str(), nullptr);
}

std::string &stringenc::strtoupper(std::string &str)
{
    convert(str, upper, false);
    return str;
}

std::string stringenc::strtoupper(std::string str)
{
    convert(str, upper, true);
    return str;
}

std::string &stringenc::strtolower(std::string &str)
{
    convert(str, lower, false);
    return str;
}

std::string stringenc::strtolower(std::string str)
{
    convert(str, lower, true);
    return str;
}
