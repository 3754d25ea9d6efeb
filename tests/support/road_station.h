// One calibration station on the whole road through the public entry points with the bundled
// settings: pack after an offset calibration, then repair a new handle from the stored images.
#ifndef ZUVO_TEST_ROAD_STATION_H
#define ZUVO_TEST_ROAD_STATION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zuvo_calib.h"

namespace zuvo::test {

// As a host releases a handle: the image buffer first, which Zuvo_Calib_Destory leaves alone.
struct HandleDeleter {
    void operator()(Zuvo_Calib_Handle *h) const;
};
using HandlePtr = std::unique_ptr<Zuvo_Calib_Handle, HandleDeleter>;

// What a repair from stored images and the generation after it give.
struct Repaired {
    int process;
    int generate;
    int kind;
    std::vector<float> coefficients;
    std::vector<float> offsets;
    bool fpnRestored;
    std::vector<unsigned char> otpAfter;
    std::vector<unsigned char> oem;

    bool operator==(const Repaired &o) const
    {
        return process == o.process && generate == o.generate && kind == o.kind && coefficients == o.coefficients &&
               offsets == o.offsets && fpnRestored == o.fpnRestored && otpAfter == o.otpAfter && oem == o.oem;
    }
};

// The input record and the files it names, kept alive for the creation calls. Failures are
// reported as gtest failures; one station serves one thread.
class Station {
public:
    // The text of a temperature-shift file with three groups of made-up slopes.
    static std::string tempShiftText();

    explicit Station(std::string tempShiftPath, std::string pinId = "sunny_ams");

    std::unique_ptr<Zuvo_Calib_InputParams> input(uint32_t type);
    HandlePtr create(Zuvo_Calib_InputParams *in, Zuvo_Calib_Output *stored);

    // Results within the bundled tolerances, from the standards of the settings themselves.
    void fillRecords(Zuvo_Calib_Handle *h);

    // Packs after an offset calibration and returns the stored images; keeps what record 0 held.
    void calibrate(std::vector<unsigned char> &otp, std::vector<unsigned char> &oem);

    Repaired repair(const std::vector<unsigned char> &otp, const std::vector<unsigned char> &oem);

    const std::vector<uint16_t> &frame() const { return frame_; }
    const std::vector<float> &coefficients() const { return coefficients_; }
    const std::vector<float> &offsets() const { return offsets_; }

private:
    std::string settingsPath_;
    std::string tempShift_;
    std::string pinId_;
    std::vector<uint16_t> frame_;
    std::vector<float> coefficients_;
    std::vector<float> offsets_;
};

} // namespace zuvo::test

#endif // ZUVO_TEST_ROAD_STATION_H
