#pragma once

// One list of (JSON key, member) pairs per record drives its JSON form and its hash, so the key
// order, the optional-field rules and the hashed members cannot drift apart.
//
// Writing: every field in list order; an absent optional is left out; a DefaultFalse is always
// written. Reading: a plain field is required (missing, null or a wrong type fails); an optional
// reads missing or null as absent; a DefaultFalse reads missing or null as false.

#include "Model/Hashing.h"
#include "Model/JSON.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>

namespace quilm {

// A flag that reads as false when its key is missing or null, and is always written.
struct DefaultFalse {
    bool wrappedValue = false;

    constexpr DefaultFalse() = default;
    constexpr DefaultFalse(bool flag) : wrappedValue(flag) {}
    constexpr DefaultFalse& operator=(bool flag) {
        wrappedValue = flag;
        return *this;
    }
    constexpr operator bool() const { return wrappedValue; }

    constexpr bool operator==(const DefaultFalse&) const = default;
    // An exact match, so that `flag == true` does not have to choose between two conversions.
    friend constexpr bool operator==(DefaultFalse flag, bool other) {
        return flag.wrappedValue == other;
    }
};

// On its own a DefaultFalse is a bare boolean; a null there is an error.
template <> struct JsonCodec<DefaultFalse> {
    static DefaultFalse read(const JsonIn& in) { return DefaultFalse(in.boolean()); }
    static void write(JsonWriter& out, DefaultFalse flag) { out.value(flag.wrappedValue); }
};

template <class R, class M> struct Field {
    std::string_view key;
    M R::*member;
};

template <class R, class M> constexpr Field<R, M> field(std::string_view key, M R::*member) {
    return {key, member};
}

// Specialised per record with `static constexpr auto fields = std::tuple{field(...), ...};`.
template <class R> struct RecordFields;

template <class R>
concept Record = requires {
    RecordFields<R>::fields;
};

namespace record_detail {

template <class M> void writeField(JsonWriter& out, std::string_view key, const M& value) {
    out.key(key);
    JsonCodec<M>::write(out, value);
}

template <class M>
void writeField(JsonWriter& out, std::string_view key, const std::optional<M>& value) {
    if (value) {
        writeField(out, key, *value);
    }
}

template <class M> void readField(const JsonIn& in, std::string_view key, M& value) {
    value = in.required<M>(key);
}

template <class M> void readField(const JsonIn& in, std::string_view key, std::optional<M>& value) {
    value = in.optional<M>(key);
}

inline void readField(const JsonIn& in, std::string_view key, DefaultFalse& value) {
    value = in.defaultFalse(key);
}

} // namespace record_detail

template <Record R> struct JsonCodec<R> {
    static R read(const JsonIn& in) {
        in.requireObject();
        R record{};
        std::apply(
            [&](const auto&... f) {
                (record_detail::readField(in, f.key, record.*(f.member)), ...);
            },
            RecordFields<R>::fields);
        return record;
    }

    static void write(JsonWriter& out, const R& record) {
        out.beginObject();
        std::apply(
            [&](const auto&... f) {
                (record_detail::writeField(out, f.key, record.*(f.member)), ...);
            },
            RecordFields<R>::fields);
        out.endObject();
    }
};

// Consistent with member-wise equality: every field takes part.
template <Record R> std::size_t hashRecord(const R& record) {
    return std::apply([&](const auto&... f) { return hashAll(record.*(f.member)...); },
                      RecordFields<R>::fields);
}

} // namespace quilm

template <> struct std::hash<quilm::DefaultFalse> {
    std::size_t operator()(quilm::DefaultFalse flag) const noexcept {
        return std::hash<bool>{}(flag.wrappedValue);
    }
};

template <quilm::Record R> struct std::hash<R> {
    std::size_t operator()(const R& record) const noexcept { return quilm::hashRecord(record); }
};
