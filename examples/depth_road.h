// The host program's depth road: a synthetic sensor through the processor into a point cloud.
#ifndef ZUVO_EXAMPLES_DEPTH_ROAD_H
#define ZUVO_EXAMPLES_DEPTH_ROAD_H

#include <string>

// Configures a processor for a 640 x 480 sensor facing a flat wall, processes a few frames,
// writes outDir/depth/wall.ply and the processor's debug files beside it, and prints the
// measured distance beside the true one. True when every check holds.
bool runDepthRoad(const std::string &outDir);

#endif // ZUVO_EXAMPLES_DEPTH_ROAD_H
