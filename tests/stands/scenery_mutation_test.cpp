// The decoder against broken scenery files: the real files with random bytes,
// words and lengths changed, and files of zeros or noise. Every file either
// decodes or ends in std::out_of_range; nothing is read outside the file (the
// sanitizer build checks the reads) and every stand that comes out is usable.
#include "stands/airport_record_decoding.h"
#include "stands/scenery_file.h"

#include "support/paths.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

using namespace jvt;

// Rounds per real file and the generator's seed; CI runs a longer round
// under the sanitizers with QORV_MUTATION_ROUNDS and QORV_MUTATION_SEED.
int lf_envNumber(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

const char* const g_realFiles[] = {
    "LEAB_ADEP5_ARV187.bgl",    "LEAB_ADEP4_ARV187.bgl",   "LEAB_ADEP5_ARV187_ALT.bgl",
    "LEAR_ADEX_ARV187.bgl",     "LEAR_ADEX_ARV187_GA.bgl", "KTST_TestAirport_v5.BGL",
    "KTST_TestAirport_v6.bgl",  "no-airport/lkkb.BGL",     "no-airport/parking_01.bgl",
};

std::uint32_t interestingWord(std::mt19937& rng)
{
    static const std::uint32_t words[] = {0, 1, 3, 4, 0x38, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(words)));
    const int k = pick(rng);
    return k == static_cast<int>(std::size(words)) ? static_cast<std::uint32_t>(rng()) : words[k];
}

void mutate(std::vector<std::uint8_t>& bytes, std::mt19937& rng)
{
    if (bytes.empty())
        return;
    std::uniform_int_distribution<std::size_t> at(0, bytes.size() - 1);
    switch (rng() % 4) {
    case 0:
        bytes[at(rng)] = static_cast<std::uint8_t>(rng());
        break;
    case 1: {
        const std::size_t k = at(rng) & ~std::size_t{1};  // also the record sizes at +2
        const std::uint32_t w = interestingWord(rng);
        for (std::size_t b = 0; b < 4 && k + b < bytes.size(); ++b)
            bytes[k + b] = static_cast<std::uint8_t>(w >> (8 * b));
        break;
    }
    case 2:
        bytes.resize(at(rng));
        break;
    default: {
        const std::size_t from = at(rng), to = at(rng), n = std::min<std::size_t>(64, bytes.size() - std::max(from, to));
        std::copy_n(bytes.begin() + static_cast<long>(from), n, bytes.begin() + static_cast<long>(to));
        break;
    }
    }
}

// Decodes as a scan worker would; a read past the end is the one way out.
void decodeChecked(const std::vector<std::uint8_t>& bytes)
{
    gf_hasAirportSection(bytes);
    std::vector<std::string> messages;
    std::vector<DecodedAirport> airports;
    try {
        airports = gf_decodeSceneryAirports(bytes, "mutated.bgl", messages);
    } catch (const std::out_of_range&) {
        return;
    }
    for (const DecodedAirport& a : airports) {
        ASSERT_EQ(a.icao.size(), 4u);
        for (const SceneryStand& s : a.stands) {
            ASSERT_FALSE(s.name.empty());
            ASSERT_LE(std::abs(s.position.latitude), 90.0);
            ASSERT_LE(std::abs(s.position.longitude), 180.0);
            ASSERT_TRUE(std::isfinite(s.heading));
            ASSERT_LE(std::abs(s.heading), 2.0 * 3.141592653589793 + 1e-9);
            ASSERT_TRUE(std::isfinite(s.radiusMetres));
            if (!s.heli) {
                ASSERT_GT(s.radiusMetres, 1.0);
                ASSERT_LT(s.radiusMetres, 200.0);
            }
        }
    }
}

TEST(SceneryMutation, MutatedRealFilesDecodeOrEndOutOfRange)
{
    const int rounds = lf_envNumber("QORV_MUTATION_ROUNDS", 3000);
    const int seed = lf_envNumber("QORV_MUTATION_SEED", 20261226);
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    for (const char* name : g_realFiles) {
        SCOPED_TRACE(testing::Message() << name << ", seed " << seed);
        std::vector<std::uint8_t> original;
        ASSERT_TRUE(gf_readSceneryFile(test::sourceDir() / "tests/realdata/bgl" / name, original));
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::uint8_t> bytes = original;
            const int changes = 1 + static_cast<int>(rng() % 4);
            for (int k = 0; k < changes; ++k)
                mutate(bytes, rng);
            decodeChecked(bytes);
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(SceneryMutation, ZerosNoiseAndTinyFiles)
{
    std::mt19937 rng(7);
    for (std::size_t length : {0, 1, 4, 5, 55, 56, 57, 60, 76, 77, 92, 1000}) {
        decodeChecked(std::vector<std::uint8_t>(length, 0));
        std::vector<std::uint8_t> noise(length);
        for (std::uint8_t& b : noise)
            b = static_cast<std::uint8_t>(rng());
        decodeChecked(noise);
        // Noise behind a valid header and an airport section.
        if (length >= 80) {
            noise[4] = 0x38;
            noise[5] = noise[6] = noise[7] = 0;
            noise[20] = 1;
            noise[21] = noise[22] = noise[23] = 0;
            noise[56] = 3;
            noise[57] = noise[58] = noise[59] = 0;
            decodeChecked(noise);
        }
    }
}

} // namespace
