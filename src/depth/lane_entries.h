// Every laned operation's entry on one path, from the same templates for each path: the path's
// registers widest first, then the scalar rule for what is left over.
#ifndef ZUVO_DEPTH_LANE_ENTRIES_H
#define ZUVO_DEPTH_LANE_ENTRIES_H

#include "depth/gradient_map.h"
#include "depth/lane_dispatch.h"
#include "depth/phase_rule.h"
#include "depth/processor_rules.h"
#include "depth/raw_taps.h"
#include "depth/undistortion.h"

namespace zuvo::depth {
inline namespace ZUVO_LANE_TARGET {

// W...: the register widths of vectors.h, widest first; none gives the scalar rules.
template <class... W>
constexpr lane_ops lane_ops_of()
{
    return {
        raw_to_iq_entry<W...>,
        phase_and_confidence_entry<W...>,
        add_phase_offset_entry<W...>,
        gradient_correction_entry<W...>,
        planar_vertices_entry<W...>,
        gradient_map_entry<W...>,
        undistortion_entry<W...>,
        processor_rules::convert_input_entry<W...>,
        offset_in_place_entry<W...>,
        processor_rules::gradient_radial_vertices_entry<W...>,
    };
}

} // namespace ZUVO_LANE_TARGET
} // namespace zuvo::depth

#endif // ZUVO_DEPTH_LANE_ENTRIES_H
