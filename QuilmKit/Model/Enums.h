#pragma once

// The text-valued enumerations of the model, the scheduling choice a user makes (WhenInput) and
// the record identifiers (makeID).

#include "Model/Day.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quilm {

enum class TaskStatus { open, completed, canceled };
enum class Bucket { inbox, anytime, someday };
enum class ListKind { inbox, today, upcoming, anytime, someday, logbook, trash };
// What a pending write is about; trash is the write that empties the Trash.
enum class EntityKind { task, project, area, heading, trash };

// The case <-> text table of a text-valued enumeration, in the order of its cases.
template <class E> struct EnumTexts;

template <> struct EnumTexts<TaskStatus> {
    static constexpr std::array<std::pair<TaskStatus, std::string_view>, 3> table{{
        {TaskStatus::open, "open"},
        {TaskStatus::completed, "completed"},
        {TaskStatus::canceled, "canceled"},
    }};
};

template <> struct EnumTexts<Bucket> {
    static constexpr std::array<std::pair<Bucket, std::string_view>, 3> table{{
        {Bucket::inbox, "inbox"},
        {Bucket::anytime, "anytime"},
        {Bucket::someday, "someday"},
    }};
};

template <> struct EnumTexts<ListKind> {
    static constexpr std::array<std::pair<ListKind, std::string_view>, 7> table{{
        {ListKind::inbox, "inbox"},
        {ListKind::today, "today"},
        {ListKind::upcoming, "upcoming"},
        {ListKind::anytime, "anytime"},
        {ListKind::someday, "someday"},
        {ListKind::logbook, "logbook"},
        {ListKind::trash, "trash"},
    }};
};

template <> struct EnumTexts<EntityKind> {
    static constexpr std::array<std::pair<EntityKind, std::string_view>, 5> table{{
        {EntityKind::task, "task"},
        {EntityKind::project, "project"},
        {EntityKind::area, "area"},
        {EntityKind::heading, "heading"},
        {EntityKind::trash, "trash"},
    }};
};

template <class E>
concept TextEnum = std::is_enum_v<E> && requires {
    EnumTexts<E>::table;
};

namespace detail {
template <class E> constexpr auto casesOf() {
    constexpr auto& table = EnumTexts<E>::table;
    std::array<E, table.size()> cases{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        cases[i] = table[i].first;
    }
    return cases;
}
} // namespace detail

// Every case, in declaration order: allCases<ListKind> is the sidebar's order of lists.
template <TextEnum E> inline constexpr auto allCases = detail::casesOf<E>();

template <TextEnum E> constexpr std::string_view toString(E value) {
    for (const auto& [c, text] : EnumTexts<E>::table) {
        if (c == value) {
            return text;
        }
    }
    return {};
}

// Exactly the case's text, case-sensitive; anything else gives nothing.
template <TextEnum E> constexpr std::optional<E> enumFrom(std::string_view text) {
    for (const auto& [c, t] : EnumTexts<E>::table) {
        if (t == text) {
            return c;
        }
    }
    return std::nullopt;
}

// An enumeration's JSON form is its text; any other text fails the decode.
template <TextEnum E> struct JSONCodec<E> {
    static E read(const JSONIn& in) {
        const std::string_view text = in.strView();
        if (auto value = enumFrom<E>(text)) {
            return *value;
        }
        in.fail("unknown value \"" + std::string(text) + "\"");
    }
    static void write(JSONWriter& out, E value) { out.value(toString(value)); }
};

// The bucket and scheduled day a task or project takes on for a WhenInput.
struct ResolvedWhen {
    Bucket when = Bucket::inbox;
    std::optional<Day> scheduledFor;

    bool operator==(const ResolvedWhen&) const = default;
};

// What the user picks for "when". Not a JSON value: it is resolved before it leaves the device.
class WhenInput {
public:
    enum class Kind { inbox, today, tomorrow, anytime, someday, on };

    static WhenInput inbox() { return WhenInput(Kind::inbox); }
    static WhenInput today() { return WhenInput(Kind::today); }
    static WhenInput tomorrow() { return WhenInput(Kind::tomorrow); }
    static WhenInput anytime() { return WhenInput(Kind::anytime); }
    static WhenInput someday() { return WhenInput(Kind::someday); }
    static WhenInput on(Day day) { return WhenInput(Kind::on, std::move(day)); }

    Kind kind() const { return kind_; }
    // The day of an `on` choice; nothing for the other kinds.
    std::optional<Day> day() const;

    ResolvedWhen resolved(const Day& today) const;

    bool operator==(const WhenInput& other) const;

private:
    explicit WhenInput(Kind kind, Day day = Day()) : kind_(kind), day_(std::move(day)) {}

    Kind kind_;
    Day day_; // meaningful only for Kind::on
};

// The lower-case Crockford base-32 alphabet: digits and letters without i, l, o and u.
inline constexpr std::string_view idAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";

// A new 12-character record identifier drawn from the kernel's CSPRNG.
std::string makeID();

} // namespace quilm

template <> struct std::hash<quilm::WhenInput> {
    std::size_t operator()(const quilm::WhenInput& value) const noexcept;
};
