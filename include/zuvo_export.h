/* The one export macro of the library: everything else stays hidden. */
#ifndef ZUVO_EXPORT_H
#define ZUVO_EXPORT_H

#if defined(_WIN32)
#define ZUVO_EXPORT __declspec(dllexport)
#else
#define ZUVO_EXPORT __attribute__((visibility("default")))
#endif

#endif /* ZUVO_EXPORT_H */
