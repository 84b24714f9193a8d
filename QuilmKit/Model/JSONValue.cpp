/*
 * Gives JSONValue its hash, member lookup and string-array builder, and its JSON codec. Hashing
 * and both codec directions recurse through arrays and objects, dispatching on kind, so a nested
 * document is hashed, read or written in one walk. Reading goes through JSONIn and writing through
 * JSONWriter. Objects are held in a key-sorted map, so writing emits keys in sorted order whatever
 * order they were read in.
 */
#include "Model/JSONValue.h"

#include <functional>

namespace quilm {

namespace {

// Folds one value into a running seed. The seed's shifted copies make the result order-dependent,
// so the arrays [1,2] and [2,1] hash differently.
std::size_t mix(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

JSONValue JSONValue::stringArray(const std::vector<std::string>& texts) {
    Array items;
    items.reserve(texts.size());
    for (const std::string& text : texts)
        items.emplace_back(text);
    return JSONValue(std::move(items));
}

const JSONValue* JSONValue::find(std::string_view key) const {
    const Object* members = std::get_if<Object>(&value_);
    if (!members)
        return nullptr;
    // The map's transparent comparator lets the string_view key be looked up without building a
    // std::string.
    auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

std::size_t JSONValue::hash() const {
    // Seeding with the kind keeps kinds apart: an empty array hashes to 4 and an empty object to
    // 5, though neither mixes anything in.
    std::size_t seed = static_cast<std::size_t>(kind());
    switch (kind()) {
    case Kind::null:
        return seed;
    case Kind::boolean:
        return mix(seed, asBool() ? 1 : 0);
    case Kind::number: {
        const double number = asNumber();
        // 0 and -0 are equal, so they must hash alike.
        return mix(seed, std::hash<double>{}(number == 0 ? 0.0 : number));
    }
    case Kind::string:
        return mix(seed, std::hash<std::string>{}(asString()));
    case Kind::array:
        for (const JSONValue& item : asArray())
            seed = mix(seed, item.hash());
        return seed;
    case Kind::object:
        // The map keeps its keys sorted, so this is independent of the order they arrived in.
        for (const auto& [key, member] : asObject())
            seed = mix(mix(seed, std::hash<std::string>{}(key)), member.hash());
        return seed;
    }
    return seed;
}

JSONValue JSONCodec<JSONValue>::read(const JSONIn& in) {
    switch (in.type()) {
    case JSONType::null:
        return JSONValue();
    case JSONType::boolean:
        return JSONValue(in.boolean());
    case JSONType::number:
        return JSONValue(in.number());
    case JSONType::string:
        return JSONValue(in.strView());
    case JSONType::array: {
        JSONValue::Array items;
        items.reserve(in.count());
        // Each item is read by this same function, so nested arrays and objects are handled
        // recursively.
        in.forEachItem([&](const JSONIn& item) { items.push_back(read(item)); });
        return JSONValue(std::move(items));
    }
    case JSONType::object: {
        JSONValue::Object members;
        // With duplicate keys the first one wins.
        in.forEachMember([&](std::string_view key, const JSONIn& child) {
            // Checking first avoids reading a duplicate's value at all, since emplace would
            // evaluate read(child) before finding the key taken.
            if (members.find(key) == members.end())
                members.emplace(std::string(key), read(child));
        });
        return JSONValue(std::move(members));
    }
    }
    in.fail("unreadable value");
}

void JSONCodec<JSONValue>::write(JSONWriter& out, const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::null:
        out.null();
        return;
    case JSONValue::Kind::boolean:
        out.value(value.asBool());
        return;
    case JSONValue::Kind::number:
        out.value(value.asNumber());
        return;
    case JSONValue::Kind::string:
        out.value(value.asString());
        return;
    case JSONValue::Kind::array:
        out.beginArray();
        for (const JSONValue& item : value.asArray())
            write(out, item);
        out.endArray();
        return;
    case JSONValue::Kind::object:
        out.beginObject();
        for (const auto& [key, member] : value.asObject()) {
            out.key(key);
            write(out, member);
        }
        out.endObject();
        return;
    }
}

} // namespace quilm
