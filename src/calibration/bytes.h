// Little-endian access to unaligned fields of packed buffers; the one place that does it.
#ifndef ZUVO_CALIBRATION_BYTES_H
#define ZUVO_CALIBRATION_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zuvo::bytes {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "packed buffers are little-endian like the target");

// Stores value at buffer + offset byte for byte (floats keep their IEEE-754 bits).
template <typename T> inline void put(unsigned char *buffer, size_t offset, T value)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    std::memcpy(buffer + offset, &value, sizeof value);
}

template <typename T> inline T get(const unsigned char *buffer, size_t offset)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    T value;
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}

} // namespace zuvo::bytes

#endif // ZUVO_CALIBRATION_BYTES_H
