// One processor frame on chosen lanes: the body of single_frequency_processor::process, reachable
// by tests on every lane path the processor can take.
#ifndef ZUVO_DEPTH_PROCESSOR_FRAME_H
#define ZUVO_DEPTH_PROCESSOR_FRAME_H

#include <cstdint>

#include "depth/lane_dispatch.h"
#include "zuvo_processor.h"

namespace zuvo::depth {

bool process_frame(single_frequency_processor &p, const configuration_data &configuration,
                   const calibration_data &calibration, const std::uint8_t *phase_image,
                   const meta::noxa_meta_data &metadata, core_error_details_t *error, const lane_ops &ops);

} // namespace zuvo::depth

#endif // ZUVO_DEPTH_PROCESSOR_FRAME_H
