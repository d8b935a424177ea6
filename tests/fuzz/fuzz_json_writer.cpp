// The compact JSON writer: any text, integer and double in, the document it writes parses as
// JSON (control characters escaped, no raw byte below 0x20 in a string) and gives the text, the
// integer's unsigned pattern and the double back; a non-finite double becomes null.
//
// Input: an 8-byte double (any bits), a 4-byte integer, then the text (everything left, NULs
// included).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>

#include "fuzz.h"
#include "web/json_writer.h"

namespace {

struct discard {
    void Put(char) {}
};

bool valid_utf8(const std::string &s) {
    rapidjson::MemoryStream in(s.data(), s.size());
    discard out;
    while (in.Tell() < s.size()) {
        if (!rapidjson::UTF8<>::Validate(in, out)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    double real;
    const uint64_t bits = in.u64();
    static_assert(sizeof real == sizeof bits);
    std::memcpy(&real, &bits, sizeof real);
    const int32_t integer = static_cast<int32_t>(in.u32());
    const std::string value = in.rest();

    std::string text;
    json_begin_array(text);
    json_begin_object(text);
    json_add_string(text, "s", value);
    json_add_int(text, "i", integer);
    json_add_double(text, "d", real);
    json_add_bool(text, "b", (integer & 1) != 0);
    json_end_object(text);
    json_begin_object(text);
    json_end_object(text);
    json_end_array(text);

    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    FUZZ_CHECK(!doc.HasParseError());
    FUZZ_CHECK(doc.IsArray() && doc.Size() == 2);
    const auto &o = doc[0];
    FUZZ_CHECK(o.IsObject() && o.MemberCount() == 4);
    const auto &s = o["s"];
    FUZZ_CHECK(s.IsString());
    FUZZ_CHECK(std::string(s.GetString(), s.GetStringLength()) == value);
    FUZZ_CHECK(o["i"].IsUint() && o["i"].GetUint() == static_cast<uint32_t>(integer));
    if (std::isfinite(real)) {
        FUZZ_CHECK(o["d"].IsNumber());
        // Six decimals: the value read back lies within half a millionth (and the rounding of
        // the reader) of the one written.
        const double back = o["d"].GetDouble();
        FUZZ_CHECK(std::fabs(back - real) <= 5e-7 + std::fabs(real) * 1e-15);
    } else {
        FUZZ_CHECK(o["d"].IsNull());
    }
    FUZZ_CHECK(o["b"].IsBool() && o["b"].GetBool() == ((integer & 1) != 0));

    // Valid UTF-8 in gives a document a validating reader accepts too.
    if (valid_utf8(value)) {
        rapidjson::Document strict;
        strict.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag>(
            text.data(), text.size());
        FUZZ_CHECK(!strict.HasParseError());
    }
    return 0;
}
