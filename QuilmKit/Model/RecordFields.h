#pragma once

// One list of (JSON key, member) pairs per record drives its JSON form and its hash, so the key
// order, the optional-field rules and the hashed members cannot drift apart.
//
// Writing: every field in list order; an absent optional is left out; a DefaultFalse is always
// written. Reading: a plain field is required (missing, null or a wrong type fails); an optional
// reads missing or null as absent; a DefaultFalse reads missing or null as false.

#include "Model/Hashing.h"
#include "Model/JSON.h"

#include <array>
#include <cstddef>
#include <cstdint>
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
    out.plainKey(key);
    JsonCodec<M>::write(out, value);
}

template <class M>
void writeField(JsonWriter& out, std::string_view key, const std::optional<M>& value) {
    if (value) {
        writeField(out, key, *value);
    }
}

template <class M> void readValue(const JsonIn& in, M& value) {
    if constexpr (ReadsInPlace<M>) {
        JsonCodec<M>::readInto(in, value);
    } else {
        value = JsonCodec<M>::read(in);
    }
}

// A member that is present: null is absent for an optional, false for a DefaultFalse, and an
// error for any other field.
template <class M> void readPresent(const JsonIn& in, M& value) {
    if (in.isNull()) {
        in.fail("null where a value is required");
    }
    readValue(in, value);
}

template <class M> void readPresent(const JsonIn& in, std::optional<M>& value) {
    if (in.isNull()) {
        value.reset();
    } else {
        readValue(in, value.emplace());
    }
}

inline void readPresent(const JsonIn& in, DefaultFalse& value) {
    value = in.isNull() ? false : in.boolean();
}

// A member that is missing: only plain fields are required.
template <class M> void readMissing(const JsonIn& record, std::string_view key, M&) {
    record.failAt(key, "missing");
}
template <class M> void readMissing(const JsonIn&, std::string_view, std::optional<M>& value) {
    value.reset();
}
inline void readMissing(const JsonIn&, std::string_view, DefaultFalse& value) {
    value = false;
}

template <class R> constexpr auto keysOf() {
    return std::apply(
        [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
        RecordFields<R>::fields);
}

} // namespace record_detail

template <Record R> struct JsonCodec<R> {
    static constexpr auto keys = record_detail::keysOf<R>();
    static_assert(keys.size() <= 64);

    // One pass over the members in document order. Keys usually come in field order, so the
    // expected next field is tried first. Unknown keys are ignored; of duplicates the first wins.
    static void readInto(const JsonIn& in, R& record) {
        std::uint64_t seen = 0;
        std::size_t next = 0;
        in.forEachMember([&](std::string_view key, const JsonIn& value) {
            std::size_t index = next < keys.size() && keys[next] == key ? next : find(key);
            if (index == keys.size() || (seen >> index & 1)) {
                return;
            }
            seen |= std::uint64_t{1} << index;
            next = index + 1;
            visitField(record, index, [&](std::string_view, auto& member) {
                record_detail::readPresent(value, member);
            });
        });
        for (std::size_t index = 0; index < keys.size(); ++index) {
            if (!(seen >> index & 1)) {
                visitField(record, index, [&](std::string_view fieldKey, auto& member) {
                    record_detail::readMissing(in, fieldKey, member);
                });
            }
        }
    }

    static R read(const JsonIn& in) {
        R record{};
        readInto(in, record);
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

private:
    static std::size_t find(std::string_view key) {
        for (std::size_t index = 0; index < keys.size(); ++index) {
            if (keys[index] == key) {
                return index;
            }
        }
        return keys.size();
    }

    // Calls visit(key, member) for the field at a run-time index.
    template <class F> static void visitField(R& record, std::size_t index, F&& visit) {
        std::apply(
            [&](const auto&... f) {
                std::size_t i = 0;
                ((i++ == index ? visit(f.key, record.*(f.member)) : void()), ...);
            },
            RecordFields<R>::fields);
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
