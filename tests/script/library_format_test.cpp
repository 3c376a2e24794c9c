#include "core/encoding.h"
#include "script/date_time.h"
#include "script/evaluator.h"
#include "script/format.h"
#include "script/registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

namespace {

struct OracleCase {
    char kind;
    std::string format, args, expected; // expected is UTF-8, as the generator printed it
};

// Cases computed by tests/script/oracle/library_oracle.pas with Free Pascal under the same settings.
std::vector<OracleCase> oracleCases() {
    std::ifstream in(std::string(ZEL_TEST_DATA_DIR) + "/script/oracle/library_oracle.txt", std::ios::binary);
    std::vector<OracleCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, '\t');)
            fields.push_back(f);
        if (fields.size() == 3) fields.emplace_back();
        if (fields.size() != 4) continue;
        cases.push_back({fields[0][0], fields[1], fields[2], fields[3]});
    }
    return cases;
}

std::vector<Variant> parseArgs(const std::string& text) {
    std::vector<Variant> args;
    std::stringstream ss(text);
    for (std::string a; std::getline(ss, a, ',');) {
        std::string v = a.substr(2);
        switch (a[0]) {
        case 'i':
            args.emplace_back(static_cast<int32_t>(std::stol(v)));
            break;
        case 'l':
            args.emplace_back(static_cast<int64_t>(std::stoll(v)));
            break;
        case 'f':
            args.emplace_back(std::stod(v));
            break;
        default:
            args.emplace_back(v);
            break;
        }
    }
    return args;
}

double parseDate(const std::string& text) {
    int p[7];
    std::stringstream ss(text);
    std::string part;
    for (int& x : p) {
        std::getline(ss, part, ',');
        x = std::stoi(part);
    }
    double d, t;
    EXPECT_TRUE(TryEncodeDate(p[0], p[1], p[2], d));
    EXPECT_TRUE(TryEncodeTime(p[3], p[4], p[5], p[6], t));
    return d + t;
}

// The generator writes control characters as #code.
std::string unquote(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            size_t end = i + 1;
            while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end])))
                ++end;
            out += static_cast<char>(std::stoi(s.substr(i + 1, end - i - 1)));
            i = end - 1;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A library function called through the registry with the oracle's "|"-separated arguments.
std::string callLibrary(const std::string& name, const std::string& argText) {
    EnsureScriptLibraryRegistered();
    const TScriptEntry* entry = ScriptRegistry().FindFunction(name);
    if (!entry) return "no function " + name;
    std::vector<Variant> args;
    std::stringstream ss(unquote(argText));
    for (uint16_t type : entry->argTypes) {
        std::string a;
        std::getline(ss, a, '|');
        if ((type & varTypeMask) == varInteger)
            args.emplace_back(static_cast<int32_t>(std::stol(a)));
        else
            args.emplace_back(a);
    }
    try {
        Variant result;
        entry->call(nullptr, args, result);
        if (result.type() == varDate) return FormatDateTime("dd.mm.yyyy hh:nn:ss", result.asDouble());
        return result.asString();
    } catch (const std::exception&) {
        return "!error";
    }
}

} // namespace

TEST(LibraryFormat, TextAndConversionFunctionsMatchOracleTable) {
    size_t count = 0;
    for (const auto& c : oracleCases()) {
        if (c.kind != 'S') continue;
        ++count;
        SCOPED_TRACE(c.format + " / " + c.args);
        EXPECT_EQ(callLibrary(c.format, c.args), unquote(c.expected));
    }
    EXPECT_GT(count, 50u);
}

TEST(LibraryFormat, MatchesOracleTable) {
    auto cases = oracleCases();
    ASSERT_GT(cases.size(), 40u);
    for (const auto& c : cases) {
        if (c.kind == 'S') continue;
        SCOPED_TRACE(c.format + " / " + c.args);
        std::string got = c.kind == 'F' ? Format(fromUtf8(c.format), parseArgs(c.args))
                                        : FormatDateTime(fromUtf8(c.format), parseDate(c.args));
        // The generator prints Cyrillic as UTF-8 but the no-break space as its Windows-1251 byte.
        std::string utf8 = toUtf8(got);
        for (size_t p; (p = utf8.find("\xC2\xA0")) != std::string::npos;)
            utf8.replace(p, 2, "\xA0");
        EXPECT_EQ(utf8, c.expected);
    }
}

TEST(LibraryFormat, DefaultPrecisionIsFifteenDigits) {
    EXPECT_EQ(Format("%g", {Variant(1.0 / 3)}), "0,333333333333333");
    EXPECT_EQ(Format("%e", {Variant(1.5)}), "1,50000000000000E+000");
    EXPECT_EQ(Format("%g", {Variant(1e20)}), "1E20");
}

TEST(LibraryFormat, FixedWithMoreIntegerDigitsThanPrecisionTurnsScientific) {
    EXPECT_EQ(Format("%f", {Variant(1e20)}), "1E20");
}

TEST(LibraryFormat, ArgumentOfWrongKindIsAnError) {
    struct Case {
        const char* format;
        Variant arg;
    };
    const std::vector<Case> cases = {{"%d", Variant("5")}, {"%s", Variant(5)}, {"%f", Variant(5)},
                                     {"%d", Variant(5.0)}, {"%q", Variant(1)}, {"%d", Variant(true)},
                                     {"abc%", Variant(1)}, {"%1", Variant(1)}, {"%*d", Variant(2000000000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        try {
            Format(c.format, {c.arg});
            ADD_FAILURE() << "no error";
        } catch (const EFormatError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Format '") + c.format + "' invalid or incompatible with argument");
        }
    }
}

TEST(LibraryFormat, MissingArgumentIsAnError) {
    EXPECT_THROW(Format("%d %d", {Variant(1)}), EFormatError);
    try {
        Format("%d %d", {Variant(1)});
    } catch (const EFormatError& e) {
        EXPECT_STREQ(e.what(), "No argument for format '%d %d'");
    }
}

TEST(LibraryFormat, DateAndEmptyValuesFormat) {
    EXPECT_EQ(Format("%.1f", {Variant::DateTime(25569.5)}), "25569,5");
    EXPECT_EQ(Format("[%s]", {Variant()}), "[]");
}

// Away from exact ties the platform's fixed form is the correctly rounded decimal that printf gives.
TEST(LibraryFormat, FixedFormMatchesCorrectRounding) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        double v = std::ldexp(static_cast<double>(rng() >> 11) / 9007199254740992.0, static_cast<int>(rng() % 60) - 20);
        if (rng() & 1) v = -v;
        int decimals = static_cast<int>(rng() % 7);
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        std::string expected = buf;
        for (auto& c : expected)
            if (c == '.') c = ',';
        if (expected.find_first_not_of("-0,") == std::string::npos && expected[0] == '-') expected.erase(0, 1);
        ASSERT_EQ(FloatToText(v, FloatFormat::Fixed, 18, decimals), expected) << v << " with " << decimals;
    }
}
