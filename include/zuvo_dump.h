// Debug dump of a byte buffer, shared by the calibration library and the depth pipeline.
#ifndef ZUVO_DUMP_H
#define ZUVO_DUMP_H

#include "zuvo_export.h"

// Writes len bytes to path ("wb"); 0 when every byte was written, -1 otherwise.
ZUVO_EXPORT int saveBuffToFile(const char *path, const unsigned char *data, unsigned int len);

#endif // ZUVO_DUMP_H
