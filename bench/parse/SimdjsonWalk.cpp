// The peer of the parse benchmark: simdjson's On-Demand API visiting every value of a record:
// the device's members, the hives, and every number of every "d" array and every string of
// every "c" array. The known arrays are read with their typed accessors, the fastest way the API
// offers; everything else is walked generically.
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

using namespace simdjson;

namespace {

// Tallies of what the walk visits, printed at the end so that every visit leaves a result that
// cannot be skipped.
struct TCounts {
    std::uint64_t Numbers = 0;
    std::uint64_t Strings = 0;
    std::uint64_t Sum = 0; // of every unsigned integer and string length, so nothing is skipped
};

// Visits one value of any type by switching on its JSON type, and goes down into objects and
// arrays. The first error from any nested read is returned at once, which ends the whole walk.
// Object keys add their unescaped length to Sum, so the key "ab" adds 2.
error_code Walk(ondemand::value value, TCounts& counts) {
    ondemand::json_type type;
    if (auto error = value.type().get(type))
        return error;
    switch (type) {
    case ondemand::json_type::object: {
        ondemand::object object;
        if (auto error = value.get_object().get(object))
            return error;
        for (auto field : object) {
            std::string_view key;
            if (auto error = field.unescaped_key().get(key))
                return error;
            counts.Sum += key.size();
            ondemand::value member;
            if (auto error = field.value().get(member))
                return error;
            if (auto error = Walk(member, counts))
                return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        if (auto error = value.get_array().get(array))
            return error;
        for (auto element : array) {
            ondemand::value item;
            if (auto error = element.get(item))
                return error;
            if (auto error = Walk(item, counts))
                return error;
        }
        return SUCCESS;
    }
    case ondemand::json_type::number: {
        ondemand::number number;
        if (auto error = value.get_number().get(number))
            return error;
        ++counts.Numbers;
        // An integer that fits uint64 is added as it is. A negative integer is added through its
        // unsigned conversion, which wraps modulo 2^64, so -1 adds 2^64-1 and in effect takes one
        // from Sum. Any other number is cut to an integer first.
        if (number.is_uint64())
            counts.Sum += number.get_uint64();
        else if (number.is_int64())
            counts.Sum += static_cast<std::uint64_t>(number.get_int64());
        else
            counts.Sum += static_cast<std::uint64_t>(number.get_double());
        return SUCCESS;
    }
    case ondemand::json_type::string: {
        std::string_view text;
        if (auto error = value.get_string().get(text))
            return error;
        ++counts.Strings;
        counts.Sum += text.size();
        return SUCCESS;
    }
    // Booleans and nulls are only read and checked, so they count nowhere. A malformed literal
    // comes back as the returned error.
    case ondemand::json_type::boolean: {
        bool b;
        return value.get_bool().get(b);
    }
    case ondemand::json_type::null:
        return value.is_null().error();
    }
    // Reached only for a type the switch does not name.
    return SUCCESS;
}

// In one history object, "d" must be an array of unsigned integers and "c" an array of strings,
// each read with its typed accessor. A negative or fractional "d" element, or a non-string "c"
// element, ends the walk with an error and is not walked generically. Unlike in Walk, keys here
// add nothing to Sum.
error_code WalkHistoryEntry(ondemand::object entry, TCounts& counts) {
    for (auto field : entry) {
        std::string_view key;
        if (auto error = field.unescaped_key().get(key))
            return error;
        ondemand::value member;
        if (auto error = field.value().get(member))
            return error;
        if (key == "d") {
            ondemand::array d;
            if (auto error = member.get_array().get(d))
                return error;
            for (auto element : d) {
                std::uint64_t n;
                if (auto error = element.get_uint64().get(n))
                    return error;
                ++counts.Numbers;
                counts.Sum += n;
            }
        } else if (key == "c") {
            ondemand::array c;
            if (auto error = member.get_array().get(c))
                return error;
            for (auto element : c) {
                std::string_view text;
                if (auto error = element.get_string().get(text))
                    return error;
                ++counts.Strings;
                counts.Sum += text.size();
            }
        } else if (auto error = Walk(member, counts)) {
            return error;
        }
    }
    return SUCCESS;
}

// The document must be an object. Every member other than "history" is walked generically.
// "history" must be an array of objects, each handed to WalkHistoryEntry, and a repeated "history"
// key is handled each time it appears. Root keys add nothing to Sum.
error_code WalkRecord(ondemand::document& doc, TCounts& counts) {
    ondemand::object root;
    if (auto error = doc.get_object().get(root))
        return error;
    for (auto field : root) {
        std::string_view key;
        if (auto error = field.unescaped_key().get(key))
            return error;
        ondemand::value member;
        if (auto error = field.value().get(member))
            return error;
        if (key != "history") {
            if (auto error = Walk(member, counts))
                return error;
            continue;
        }
        ondemand::array history;
        if (auto error = member.get_array().get(history))
            return error;
        for (auto element : history) {
            ondemand::object entry;
            if (auto error = element.get_object().get(entry))
                return error;
            if (auto error = WalkHistoryEntry(entry, counts))
                return error;
        }
    }
    return SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: simdjson-walk FILE\n");
        return 2;
    }
    // simdjson reads past the last byte, so the file is loaded into a padded buffer.
    padded_string json;
    if (auto error = padded_string::load(argv[1]).get(json)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error_message(error));
        return 2;
    }
    ondemand::parser parser;
    ondemand::document doc;
    TCounts counts;
    // On-Demand parses values as they are read, so most syntax errors surface inside WalkRecord.
    // Both paths are reported the same way, with exit code 1, while usage and load failures give
    // 2.
    error_code error = parser.iterate(json).get(doc);
    if (!error)
        error = WalkRecord(doc, counts);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error_message(error));
        return 1;
    }
    // The last field is the simdjson implementation picked at run time for this CPU.
    std::printf("%llu numbers, %llu strings, checksum %llu, %s\n",
                static_cast<unsigned long long>(counts.Numbers),
                static_cast<unsigned long long>(counts.Strings),
                static_cast<unsigned long long>(counts.Sum),
                get_active_implementation()->name().c_str());
    return 0;
}
