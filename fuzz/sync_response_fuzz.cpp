// libFuzzer target: the decoder of the server's answer to a pull.

#include "RoundTrip.h"

#include "Model/Records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return decodeAndRoundTrip<quilm::SyncResponse>(data, size);
}
