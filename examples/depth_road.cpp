// The host program's depth road: a synthetic 640 x 480 sensor facing a flat wall, with cyclic
// error, a gradient, a temperature drift and a few coded pixels, through the processor.
#include "depth_road.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "zuvo_processor.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr float kRange = 7.5f;          // metres of one phase turn (20 MHz)
constexpr double kWallMm = 1800.0;      // the wall, perpendicular to the optical axis
constexpr double kToleranceMm = 2.0;    // phase units are 0.23 mm here; the tables add a few
constexpr float kReferenceTemp = 40.0f; // the temperature model's reference
constexpr float kDriftPerDegree = 0.0015f;
constexpr double kPi = 3.14159265358979323846;

// The lens: fx, fy, cx, cy, k1, k2, k3, p1, p2 after two values the processor does not read.
const std::array<float, 11> kIntrinsics = {0.0f,    0.0f,   524.3f,  523.9f,  319.7f,  240.4f,
                                           -0.152f, 0.071f, -0.018f, 0.0009f, -0.0006f};

// Pixel codes as the phase image carries them: one turn up, so that the conversion's low 16
// bits are the code.
struct CodedPixels {
    std::int16_t code;
    const char *name;
};
const CodedPixels kCodes[] = {{-32767, "low amplitude"}, {-32766, "saturated"}, {-32764, "flagged input"}};
constexpr int kPerCode = 4;

int coded_pixel(int code_index, int k)
{
    return (120 + 80 * code_index) * kWidth + 80 + 160 * k;
}

std::vector<float> cyclic_coefficients()
{
    std::vector<float> c(24);
    for (int h = 1; h <= 12; ++h) {
        c[2 * h - 2] = static_cast<float>(0.02 / h * std::sin(0.9 * h));
        c[2 * h - 1] = static_cast<float>(0.015 / h * std::cos(1.1 * h));
    }
    return c;
}

std::vector<float> gradient_coefficients()
{
    std::vector<float> c(21, 0.0f);
    c[0] = 0.004f;
    c[1] = 0.002f;
    c[2] = -0.0015f;
    c[3] = 0.001f;
    c[5] = 0.0008f;
    return c;
}

// The sensor's own view of the lens: the undistorted ray of pixel (q, r), by fixed-point
// iteration of the radial and tangential model.
void ray_of(int q, int r, double &x, double &y)
{
    const double fx = kIntrinsics[2], fy = kIntrinsics[3], cx = kIntrinsics[4], cy = kIntrinsics[5];
    const double k1 = kIntrinsics[6], k2 = kIntrinsics[7], k3 = kIntrinsics[8];
    const double p1 = kIntrinsics[9], p2 = kIntrinsics[10];
    const double xd = (q - cx) / fx, yd = (r - cy) / fy;
    x = xd;
    y = yd;
    for (int it = 0; it < 50; ++it) {
        const double r2 = x * x + y * y;
        const double radial = 1 + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
        const double tx = 2 * p1 * x * y + p2 * (r2 + 2 * x * x);
        const double ty = p1 * (r2 + 2 * y * y) + 2 * p2 * x * y;
        x = (xd - tx) / radial;
        y = (yd - ty) / radial;
    }
}

// The gradient the calibration describes, in radians, at the normalised pixel position.
double gradient_of(const std::vector<float> &c, int q, int r)
{
    const double x = std::sqrt(12.0 / (double(kWidth) * kWidth - 1)) * (q - (kWidth - 1) / 2.0);
    const double y = std::sqrt(12.0 / (double(kHeight) * kHeight - 1)) * (r - (kHeight - 1) / 2.0);
    return c[0] + c[1] * x + c[2] * y + c[3] * x * x + c[5] * y * y;
}

double cyclic_error_of(const std::vector<float> &c, double theta)
{
    double e = 0;
    for (int h = 1; h <= 12; ++h)
        e += c[2 * h - 2] * std::cos(h * theta) + c[2 * h - 1] * std::sin(h * theta);
    return e;
}

// What the sensor measures at a temperature: the wall's phase less the gradient, drifted, with
// the cyclic error on top, wrapped into one turn.
std::vector<float> capture(const std::vector<float> &cyclic, const std::vector<float> &gradient, float temperature)
{
    std::vector<float> frame(kPixels);
    for (int r = 0; r < kHeight; ++r)
        for (int q = 0; q < kWidth; ++q) {
            double x, y;
            ray_of(q, r, x, y);
            const double distance = kWallMm / 1000.0 * std::sqrt(x * x + y * y + 1);
            const double theta = 2 * kPi * distance / kRange;
            const double drifted =
                theta - gradient_of(gradient, q, r) + kDriftPerDegree * (temperature - kReferenceTemp);
            double measured = std::fmod(drifted + cyclic_error_of(cyclic, drifted), 2 * kPi);
            if (measured < 0)
                measured += 2 * kPi;
            frame[r * kWidth + q] = static_cast<float>(measured);
        }
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < kPerCode; ++k)
            frame[coded_pixel(c, k)] = static_cast<float>((65536 + kCodes[c].code + 0.5) * (2 * kPi / 32768));
    return frame;
}

// Back to the caller's working directory however the road ends.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path &path) : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory()
    {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
    }

private:
    std::filesystem::path previous_;
};

// The points that carry a distance, in millimetres; coded pixels are left out.
int write_ply(const std::filesystem::path &path, const single_frequency_processor &p)
{
    const plane_span phase = p.work->phase;
    int count = 0;
    for (std::uint64_t i = 0; i < phase.size; ++i)
        count += phase.data[i] >= 0;
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return -1;
    std::fprintf(f,
                 "ply\nformat ascii 1.0\ncomment libZuvo_calibration depth road: flat wall at %.0f mm\n"
                 "element vertex %d\nproperty float x\nproperty float y\nproperty float z\nend_header\n",
                 kWallMm, count);
    const output_views &o = *p.outputs;
    for (std::uint64_t i = 0; i < phase.size; ++i)
        if (phase.data[i] >= 0)
            std::fprintf(f, "%.2f %.2f %.2f\n", o.x_float[i], o.y_float[i], o.z_float[i]);
    const bool ok = std::fclose(f) == 0;
    return ok ? count : -1;
}

} // namespace

bool runDepthRoad(const std::string &outDir)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(outDir) / "depth", ec);
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::printf("\n[depth] cannot create %s\n", folder.c_str());
        return false;
    }
    std::printf("\n[depth] %dx%d sensor, range %.1f m, flat wall at %.0f mm; files in %s\n", kWidth, kHeight, kRange,
                kWallMm, folder.c_str());

    configuration_data configuration{};
    configuration.width = kWidth;
    configuration.height = kHeight;
    configuration.unambiguous_range = kRange;
    calibration_data calibration;
    calibration.cyclic_coefficients = {cyclic_coefficients()};
    calibration.gradient_coefficients = {gradient_coefficients()};
    calibration.temperature_model = {kReferenceTemp, kDriftPerDegree};

    bool ok = true;
    auto expect = [&ok](bool condition, const char *what) {
        if (!condition) {
            std::printf("  FAILED: %s\n", what);
            ok = false;
        }
    };

    // The debug files land in the working directory: the road's own folder.
    WorkingDirectory cwd(folder);
    std::unique_ptr<processor> base(new single_frequency_processor);
    auto &p = static_cast<single_frequency_processor &>(*base);
    p.configure(configuration, calibration, kIntrinsics, nullptr);
    expect(p.outputs != nullptr && !p.outputs->valid, "configured, outputs not yet valid");

    double measured = 0;
    int points = 0;
    for (float temperature : {35.0f, 42.0f, 50.0f}) {
        const std::vector<float> frame =
            capture(calibration.cyclic_coefficients[0], calibration.gradient_coefficients[0], temperature);
        meta::noxa_meta_data metadata{};
        metadata.temperature = temperature;
        core_error_details_t error{-1, nullptr};
        base->process(configuration, calibration, reinterpret_cast<const std::uint8_t *>(frame.data()), metadata,
                      &error);
        expect(error.code == 0 && p.outputs->valid, "frame processed");

        double sum = 0;
        double lowest = 1e9, highest = -1e9;
        points = 0;
        for (int i = 0; i < kPixels; ++i) {
            if (p.work->phase.data[i] < 0)
                continue;
            const double z = p.outputs->z_float[i];
            sum += z;
            lowest = std::min(lowest, z);
            highest = std::max(highest, z);
            ++points;
        }
        measured = points > 0 ? sum / points : 0;
        std::printf("[depth] frame at %.0f C: mean z %.2f mm over %d points (%.1f to %.1f), status %d \"%s\"\n",
                    temperature, measured, points, lowest, highest, error.code, error.message ? error.message : "");
        expect(std::fabs(measured - kWallMm) <= kToleranceMm, "mean z within tolerance of the wall");
        expect(highest - lowest <= 8 * kToleranceMm, "the wall is flat");
    }
    for (int c = 0; c < 3; ++c) {
        const int i = coded_pixel(c, 0);
        std::printf("[depth] %s pixel (phase %d): z %d in vertices_mm, %.0f in vertices\n", kCodes[c].name,
                    p.work->phase.data[i], p.outputs->z_mm.data[i], p.outputs->z_float[i]);
        expect(p.work->phase.data[i] == kCodes[c].code, "coded pixel keeps its code");
    }
    expect(p.outputs->z_mm.data[coded_pixel(0, 0)] == 32001 && p.outputs->z_mm.data[coded_pixel(1, 0)] == 32002,
           "vertex codes become 32000 plus the code");

    const std::filesystem::path ply = folder / "wall.ply";
    const int written = write_ply(ply, p);
    expect(written == points && written == kPixels - 3 * kPerCode, "point cloud written");
    std::printf("[depth] wrote %s (%d vertices)\n", ply.c_str(), written);
    std::printf("depth road: true distance %.1f mm, measured %.1f mm\n", kWallMm, measured);
    return ok;
}
