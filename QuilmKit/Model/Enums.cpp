#include "Model/Enums.h"

#include "Model/Hashing.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

namespace quilm {

std::optional<Day> WhenInput::day() const {
    if (kind_ == Kind::on) {
        return day_;
    }
    return std::nullopt;
}

ResolvedWhen WhenInput::resolved(const Day& today) const {
    switch (kind_) {
    case Kind::inbox:
        return {Bucket::inbox, std::nullopt};
    case Kind::today:
        return {Bucket::anytime, today};
    case Kind::tomorrow:
        return {Bucket::anytime, today.adding(1)};
    case Kind::anytime:
        return {Bucket::anytime, std::nullopt};
    case Kind::someday:
        return {Bucket::someday, std::nullopt};
    case Kind::on:
        return {Bucket::anytime, day_};
    }
    return {Bucket::inbox, std::nullopt};
}

bool WhenInput::operator==(const WhenInput& other) const {
    return kind_ == other.kind_ && (kind_ != Kind::on || day_ == other.day_);
}

namespace {

// Fills the buffer from getrandom(2), which blocks only until the kernel pool is first seeded.
void secureRandom(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = getrandom(bytes, size, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // No secure source means no safe identifiers; never fall back to a weak one.
            std::abort();
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

std::string makeID() {
    constexpr std::size_t length = 12;
    std::array<std::uint64_t, length> draws{};
    secureRandom(draws.data(), sizeof(draws));
    std::string id(length, '0');
    for (std::size_t i = 0; i < length; ++i) {
        // Upper 64 bits of draw * 32: a uniform index with no rejection, as 2^64 mod 32 == 0.
        const auto product = static_cast<unsigned __int128>(draws[i]) * idAlphabet.size();
        id[i] = idAlphabet[static_cast<std::size_t>(product >> 64)];
    }
    return id;
}

} // namespace quilm

std::size_t std::hash<quilm::WhenInput>::operator()(const quilm::WhenInput& value) const noexcept {
    return quilm::hashAll(value.kind(), value.day().value_or(quilm::Day()));
}
