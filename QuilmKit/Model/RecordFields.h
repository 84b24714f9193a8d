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
#include <type_traits>
#include <utility>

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
template <> struct JSONCodec<DefaultFalse> {
    static DefaultFalse read(const JSONIn& in) { return DefaultFalse(in.boolean()); }
    static void write(JSONWriter& out, DefaultFalse flag) { out.value(flag.wrappedValue); }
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

template <class M> void writeField(JSONWriter& out, std::string_view key, const M& value) {
    out.plainKey(key);
    JSONCodec<M>::write(out, value);
}

template <class M>
void writeField(JSONWriter& out, std::string_view key, const std::optional<M>& value) {
    if (value) {
        writeField(out, key, *value);
    }
}

template <class M> void readValue(const JSONIn& in, M& value) {
    if constexpr (std::is_same_v<M, std::string>) {
        value.assign(in.strView());
    } else if constexpr (ReadsInPlace<M>) {
        JSONCodec<M>::readInto(in, value);
    } else {
        value = JSONCodec<M>::read(in);
    }
}

// A member that is present: null is absent for an optional, false for a DefaultFalse, and an
// error for any other field.
template <class M> void readPresent(const JSONIn& in, M& value) {
    if (in.isNull()) {
        in.fail("null where a value is required");
    }
    readValue(in, value);
}

template <class M> void readPresent(const JSONIn& in, std::optional<M>& value) {
    if (in.isNull()) {
        value.reset();
    } else {
        readValue(in, value.emplace());
    }
}

inline void readPresent(const JSONIn& in, DefaultFalse& value) {
    value = in.isNull() ? false : in.boolean();
}

// A member that is missing: only plain fields are required.
template <class M> void readMissing(const JSONIn& record, std::string_view key, M&) {
    record.failAt(key, "missing");
}
template <class M> void readMissing(const JSONIn&, std::string_view, std::optional<M>& value) {
    value.reset();
}
inline void readMissing(const JSONIn&, std::string_view, DefaultFalse& value) {
    value = false;
}

template <class R> constexpr auto keysOf() {
    return std::apply(
        [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
        RecordFields<R>::fields);
}

} // namespace record_detail

template <Record R> struct JSONCodec<R> {
    static constexpr auto keys = record_detail::keysOf<R>();
    static_assert(keys.size() <= 64);

    // One pass over the members in document order. Keys usually come in field order, so the
    // expected next field is tried first. Unknown keys are ignored; of duplicates the first wins.
    static void readInto(const JSONIn& in, R& record) {
        std::uint64_t seen = 0;
        std::size_t next = 0;
        in.forEachMember([&](std::string_view key, const JSONIn& value) {
            const std::size_t index = find(key, next);
            if (index == keys.size() || (seen >> index & 1)) {
                return;
            }
            seen |= std::uint64_t{1} << index;
            next = index + 1;
            presentReaders[index](value, record);
        });
        if (seen != allSeen) {
            for (std::size_t index = 0; index < keys.size(); ++index) {
                if (!(seen >> index & 1)) {
                    missingReaders[index](in, record);
                }
            }
        }
    }

    static R read(const JSONIn& in) {
        R record{};
        readInto(in, record);
        return record;
    }

    static void write(JSONWriter& out, const R& record) {
        out.beginObject();
        std::apply(
            [&](const auto&... f) {
                (record_detail::writeField(out, f.key, record.*(f.member)), ...);
            },
            RecordFields<R>::fields);
        out.endObject();
    }

private:
    static constexpr std::uint64_t allSeen =
        keys.size() == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << keys.size()) - 1;

    // Keys are short: a plain loop beats a call to memcmp.
    static bool sameKey(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

    // The field of a key, searched from the expected one onwards (absent optional fields are
    // skipped over), then from the start; keys.size() for an unknown key.
    static std::size_t find(std::string_view key, std::size_t from) {
        for (std::size_t index = from; index < keys.size(); ++index) {
            if (sameKey(keys[index], key)) {
                return index;
            }
        }
        for (std::size_t index = 0; index < from && index < keys.size(); ++index) {
            if (sameKey(keys[index], key)) {
                return index;
            }
        }
        return keys.size();
    }

    using Reader = void (*)(const JSONIn&, R&);

    template <std::size_t I> static void readPresentField(const JSONIn& value, R& record) {
        record_detail::readPresent(value, record.*(std::get<I>(RecordFields<R>::fields).member));
    }
    template <std::size_t I> static void readMissingField(const JSONIn& in, R& record) {
        const auto& f = std::get<I>(RecordFields<R>::fields);
        record_detail::readMissing(in, f.key, record.*(f.member));
    }
    template <std::size_t... I>
    static constexpr std::array<Reader, sizeof...(I)> presentTable(std::index_sequence<I...>) {
        return {&readPresentField<I>...};
    }
    template <std::size_t... I>
    static constexpr std::array<Reader, sizeof...(I)> missingTable(std::index_sequence<I...>) {
        return {&readMissingField<I>...};
    }
    // One reader per field, indexed like keys.
    static constexpr auto presentReaders = presentTable(std::make_index_sequence<keys.size()>());
    static constexpr auto missingReaders = missingTable(std::make_index_sequence<keys.size()>());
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
