// libFuzzer target: the snapshot decoder, the reader of the file the app keeps on disk.

#include "RoundTrip.h"

#include "Model/Snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return decodeAndRoundTrip<quilm::Snapshot>(data, size);
}
