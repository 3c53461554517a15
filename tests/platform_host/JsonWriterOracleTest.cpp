// The host's JSON text compared byte for byte with what RapidJSON's writers
// write for the same values: millions of reals of every range, and random
// documents with every kind of value, text that needs escaping, repeated and
// reused texts, and nesting past the depth where indentation stops growing.
#include <Halvoran/HostAPI.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Halvoran;

namespace {

// A string stream for RapidJSON's writers whose indentation stops growing at
// 32 levels, as the host's does; the pretty writer's only run of repeated
// characters is the indentation, found by argument-dependent lookup.
struct CappedStream {
    using Ch = char;
    std::string text;
    void Put(char c) { text.push_back(c); }
    void Flush() {}
};
void PutN(CappedStream& stream, char c, std::size_t n) {
    stream.text.append(std::min<std::size_t>(n, 64), c);
}

// Both writers of RapidJSON, fed the same values as a host document.
struct Oracle {
    CappedStream compactText;
    CappedStream indentedText;
    rapidjson::Writer<CappedStream> compact{compactText};
    rapidjson::PrettyWriter<CappedStream> indented{indentedText};

    Oracle() { indented.SetIndent(' ', 2); }
    template <class Event> void both(Event event) {
        event(compact);
        event(indented);
    }
    void key(const std::string& k) {
        both([&](auto& w) { w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size())); });
    }
    void string(const std::string& s) {
        both([&](auto& w) { w.String(s.data(), static_cast<rapidjson::SizeType>(s.size())); });
    }
    void real(double d) {
        both([&](auto& w) { std::isfinite(d) ? w.Double(d) : w.Null(); });
    }
    void integer(std::int64_t i) {
        both([&](auto& w) { w.Int64(i); });
    }
    void startObject() {
        both([](auto& w) { w.StartObject(); });
    }
    void endObject() {
        both([](auto& w) { w.EndObject(); });
    }
    void startArray() {
        both([](auto& w) { w.StartArray(); });
    }
    void endArray() {
        both([](auto& w) { w.EndArray(); });
    }
};

// Reals of every kind: any bit pattern (subnormals, huge, tiny, not finite),
// integers as doubles, short decimals, powers of two and ten, the edges
// where the short form changes layout, and values repeated often.
class RealSource {
public:
    explicit RealSource(std::uint64_t seed) : m_random(seed) {}

    double next() {
        switch (m_random() % 8) {
        case 0:
        case 1:
            return std::bit_cast<double>(m_random());
        case 2: // subnormal
            return std::bit_cast<double>(m_random() & 0x800FFFFFFFFFFFFFULL);
        case 3:
            return static_cast<double>(static_cast<std::int64_t>(m_random()) >> (m_random() % 64));
        case 4: // a few digits, scaled
            return static_cast<double>(m_random() % 100000) *
                   std::pow(10.0, static_cast<int>(m_random() % 60) - 30);
        case 5:
            return std::ldexp(1.0, static_cast<int>(m_random() % 2100) - 1075) *
                   (m_random() % 2 ? 1 : -1);
        case 6: {
            static const double kEdges[] = {0.0,
                                            -0.0,
                                            1.0,
                                            -1.0,
                                            0.1,
                                            1e21,
                                            1e22,
                                            9.999999999999999e20,
                                            1e-7,
                                            1e-6,
                                            123456789012345678.0,
                                            std::numeric_limits<double>::max(),
                                            std::numeric_limits<double>::min(),
                                            std::numeric_limits<double>::denorm_min(),
                                            std::numeric_limits<double>::epsilon(),
                                            std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::quiet_NaN()};
            return kEdges[m_random() % std::size(kEdges)];
        }
        default: // the same few values again and again, as in transforms
            return static_cast<double>(m_random() % 8) * 0.25 - 1.0;
        }
    }

private:
    std::mt19937_64 m_random;
};

TEST(JsonWriterOracle, RealsAreWrittenAsRapidJsonWritesThem) {
    RealSource source(20240611);
    constexpr int kBatches = 20;
    constexpr int kPerBatch = 100000;
    for (int batch = 0; batch < kBatches; ++batch) {
        JsonDocument doc;
        JsonArray* list = addArray(doc.root(), "r");
        ASSERT_NE(list, nullptr);
        Oracle oracle;
        oracle.startObject();
        oracle.key("r");
        oracle.startArray();
        for (int i = 0; i < kPerBatch; ++i) {
            const double value = source.next();
            writeReal(*list, value);
            oracle.real(value);
        }
        oracle.endArray();
        oracle.endObject();
        const std::string text = doc.toString(false);
        ASSERT_EQ(text.size(), oracle.compactText.text.size());
        // On a difference, the first differing value is shown, not 2 MB.
        const auto diff = std::mismatch(text.begin(), text.end(), oracle.compactText.text.begin());
        ASSERT_TRUE(diff.first == text.end())
            << "at " << (diff.first - text.begin()) << ": "
            << text.substr(static_cast<std::size_t>(
                               std::max<std::ptrdiff_t>(0, diff.first - text.begin() - 30)),
                           60);
    }
}

// Builds random documents into a host document and the oracle at once.
class RandomDocument {
public:
    // Every fifth document holds a chain of containers 40 deep.
    explicit RandomDocument(std::uint64_t seed)
        : m_random(seed), m_reals(seed), m_chainDepth(seed % 5 == 0 ? 40 : 0) {}

    void build(JsonDocument& doc, Oracle& oracle) {
        oracle.startObject();
        fillObject(doc.root(), oracle, 0, true);
        oracle.endObject();
    }

private:
    // Valid UTF-8 with everything that needs escaping; short texts repeat.
    std::string text() {
        static const char* const kPieces[] = {"a",
                                              "Marker",
                                              "x1",
                                              " ",
                                              "\"",
                                              "\\",
                                              "/",
                                              "\x7F",
                                              "\n",
                                              "\t",
                                              "\r",
                                              "\b",
                                              "\f",
                                              "\x01",
                                              "\x1F",
                                              "\xC3\xA9",
                                              "\xE2\x82\xAC",
                                              "\xF0\x9F\x98\x80",
                                              "\xEF\xBF\xBD",
                                              "#id-12"};
        if (m_random() % 3 == 0)
            return std::string("repeated-") + static_cast<char>('a' + m_random() % 4);
        std::string s;
        const std::size_t pieces = m_random() % 6 == 0 ? 60 + m_random() % 100 : m_random() % 8;
        for (std::size_t i = 0; i < pieces; ++i)
            s += kPieces[m_random() % std::size(kPieces)];
        return s;
    }

    // The key's characters, from one buffer whose content changes: texts
    // given at the same address must still be read anew.
    const char* reusedBuffer(const std::string& s) {
        m_buffer.assign(s.begin(), s.end());
        m_buffer.push_back('\0');
        return m_buffer.data();
    }

    // The first item of a container on the chain continues it.
    void fillObject(JsonObj& obj, Oracle& oracle, int depth, bool onChain) {
        onChain = onChain && depth < m_chainDepth;
        const int members = static_cast<int>(m_random() % (depth < 3 ? 8 : 4)) + onChain;
        for (int i = 0; i < members; ++i) {
            const std::string k = m_random() % 4 ? text() : "k";
            const char* key = m_random() % 2 ? reusedBuffer(k) : k.c_str();
            oracle.key(k);
            switch (pick(depth, i == 0 && onChain)) {
            case 0: {
                const std::int64_t value = static_cast<std::int64_t>(m_random());
                writeInteger(obj, key, value);
                oracle.integer(value);
                break;
            }
            case 1: {
                const double value = m_reals.next();
                writeReal(obj, key, value);
                oracle.real(value);
                break;
            }
            case 2: {
                const std::string value = text();
                writeString(obj, key, value.c_str());
                oracle.string(value);
                break;
            }
            case 3:
                oracle.startObject();
                fillObject(*addObject(obj, key), oracle, depth + 1, i == 0 && onChain);
                oracle.endObject();
                break;
            default:
                oracle.startArray();
                fillArray(*addArray(obj, key), oracle, depth + 1, i == 0 && onChain);
                oracle.endArray();
                break;
            }
        }
    }

    void fillArray(JsonArray& array, Oracle& oracle, int depth, bool onChain) {
        onChain = onChain && depth < m_chainDepth;
        const int elements = static_cast<int>(m_random() % (depth < 3 ? 8 : 4)) + onChain;
        for (int i = 0; i < elements; ++i) {
            switch (pick(depth, i == 0 && onChain)) {
            case 0: // integers in arrays come only from the library as reals
            case 1: {
                const double value = m_reals.next();
                writeReal(array, value);
                oracle.real(value);
                break;
            }
            case 2: {
                const std::string value = text();
                writeString(array, m_random() % 2 ? reusedBuffer(value) : value.c_str());
                oracle.string(value);
                break;
            }
            case 3:
                oracle.startObject();
                fillObject(*addObject(array), oracle, depth + 1, i == 0 && onChain);
                oracle.endObject();
                break;
            default:
                oracle.startArray();
                fillArray(*addArray(array), oracle, depth + 1, i == 0 && onChain);
                oracle.endArray();
                break;
            }
        }
    }

    // 0 integer, 1 real, 2 string, 3 object, 4 array for an item of a
    // container at the depth; always a container to continue the chain.
    int pick(int depth, bool chain) {
        if (chain || m_random() % 10 == 0)
            return 3 + static_cast<int>(m_random() % 2);
        return static_cast<int>(m_random() % (depth < 6 ? 5 : 3));
    }

    std::mt19937_64 m_random;
    RealSource m_reals;
    int m_chainDepth;
    std::vector<char> m_buffer;
};

TEST(JsonWriterOracle, RandomDocumentsAreWrittenAsRapidJsonWritesThem) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        JsonDocument doc;
        Oracle oracle;
        RandomDocument(seed).build(doc, oracle);
        ASSERT_EQ(doc.toString(false), oracle.compactText.text);
        ASSERT_EQ(doc.toString(true), oracle.indentedText.text);
        ASSERT_EQ(doc.size(false), oracle.compactText.text.size());
        ASSERT_EQ(doc.size(true), oracle.indentedText.text.size());
    }
}

} // namespace

namespace {

// The text a document streams to a temporary file as build fills it.
template <class Build> std::string streamed(bool indented, Build build) {
    std::FILE* file = std::tmpfile();
    if (!file)
        return "cannot make a temporary file";
    JsonDocument doc;
    std::string text = "not streamed";
    if (doc.stream(file, indented)) {
        build(doc);
        const bool finished = doc.finish() && std::fflush(file) == 0;
        text.assign(static_cast<std::size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        if (!finished || std::fread(text.data(), 1, text.size(), file) != text.size())
            text = "not finished";
        if (doc.size(indented) != text.size())
            text = "size " + std::to_string(doc.size(indented)) + " counted";
    }
    std::fclose(file);
    return text;
}

TEST(JsonWriterOracle, StreamedDocumentsAreWrittenAsRapidJsonWritesThem) {
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Oracle compactOracle, indentedOracle;
        const auto random = [seed](Oracle& oracle) {
            return [seed, &oracle](JsonDocument& doc) { RandomDocument(seed).build(doc, oracle); };
        };
        ASSERT_EQ(streamed(false, random(compactOracle)), compactOracle.compactText.text);
        ASSERT_EQ(streamed(true, random(indentedOracle)), indentedOracle.indentedText.text);
    }
}

// Held as compact text and re-indented when written out, the same text as the
// stream writes in either form: strings whose bytes look like brackets,
// commas, colons or escaped quotes, empty containers, chains deeper than the
// indentation's 32 levels.
TEST(JsonWriterOracle, HeldDocumentsAreWrittenAsRapidJsonWritesThem) {
    for (std::uint64_t seed = 1; seed <= 100; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        Oracle oracle;
        JsonDocument doc;
        Halvoran::JsonTextSink held;
        ASSERT_TRUE(doc.stream(held));
        RandomDocument(seed).build(doc, oracle);
        ASSERT_TRUE(doc.finish());
        ASSERT_EQ(held.size(), oracle.compactText.text.size());
        ASSERT_EQ(held.toString(false), oracle.compactText.text);
        ASSERT_EQ(held.toString(true), oracle.indentedText.text);
    }
}

// Texts are read in pieces of 4, 8 and 16 bytes: a byte to escape or check is
// found at every place of a text of every length around those sizes, as a key
// and as a value, streamed and built.
TEST(JsonWriterOracle, EveryPlaceOfShortTextsIsChecked) {
    std::vector<std::string> texts;
    for (std::size_t length = 0; length <= 40; ++length) {
        texts.emplace_back(length, 'a');
        for (std::size_t at = 0; at < length; ++at)
            for (const std::string special : {"\"", "\\", "\x01", "\x1F", "\x7F", "\xC3\xA9"})
                if (at + special.size() <= length)
                    texts.push_back(std::string(length, 'a').replace(at, special.size(), special));
    }
    Oracle oracle;
    oracle.startObject();
    const auto build = [&texts](JsonDocument& doc) {
        JsonArray& values = *addArray(doc.root(), "values");
        for (const std::string& text : texts)
            writeString(values, text.c_str());
        JsonObj& keys = *addObject(doc.root(), "keys");
        for (const std::string& text : texts)
            writeInteger(keys, text.c_str(), 1);
    };
    oracle.key("values");
    oracle.startArray();
    for (const std::string& text : texts)
        oracle.string(text);
    oracle.endArray();
    oracle.key("keys");
    oracle.startObject();
    for (const std::string& text : texts) {
        oracle.key(text);
        oracle.integer(1);
    }
    oracle.endObject();
    oracle.endObject();
    EXPECT_EQ(streamed(false, build), oracle.compactText.text);
    EXPECT_EQ(streamed(true, build), oracle.indentedText.text);
    JsonDocument doc;
    build(doc);
    EXPECT_EQ(doc.toString(false), oracle.compactText.text);
    EXPECT_EQ(doc.toString(true), oracle.indentedText.text);
}

} // namespace
