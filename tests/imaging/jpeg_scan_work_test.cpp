// The decoding work of JPEG streams, plain and in TIFF strips and tiles: real
// files of every common script decode, crafted streams whose scans would each
// cost a pass over the picture are refused before anything is decoded, and
// what the bound lets through costs about what a real file of the same size
// and layout costs. CPU time and memory are measured in a child.
#include <malloc.h>
#include <time.h>

#include <cmath>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "codecs_main_fixtures.h"
#include "imaging/codecs.h"
#include "imaging/jpeg_scan_work.h"
#include "support/child_process.h"
#include "support/crafted_jpeg.h"
#include "support/libjpeg_writer.h"

using namespace imaging;
using namespace codectest;
using testsupport::CraftedJpeg;
using testsupport::CraftedScan;

namespace {

// ---- real files -------------------------------------------------------------------

// Light falling across the frame, hard-edged patches and sensor noise: what a
// camera gives an encoder.
Bytes photoSamples(int width, int height, int components) {
    Bytes samples(static_cast<std::size_t>(width) * height * components);
    std::vector<double> across(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) across[static_cast<std::size_t>(x)] = std::sin(x * 0.0019) * 0.6 + std::sin(x * 0.011) * 0.15;
    std::uint32_t noise = 0x9E3779B9u;
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        const double sy = std::cos(y * 0.0023) * 0.6 + std::sin(y * 0.017) * 0.1;
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            const int n = static_cast<int>(noise % 17) - 8;
            const double sx = across[static_cast<std::size_t>(x)];
            int v[4] = {static_cast<int>(120 + 70 * sx + 40 * sy), static_cast<int>(110 + 50 * sy - 30 * sx),
                        static_cast<int>(140 + 60 * sx * sy), static_cast<int>(100 + 50 * sx)};
            if ((x / 100 + y / 70) % 3 == 0) v[0] = 200 + x % 40, v[1] = 60, v[2] = 40 + y % 30;
            for (int c = 0; c < components; ++c) samples[i++] = static_cast<std::uint8_t>(std::clamp(v[c] + n, 0, 255));
        }
    }
    return samples;
}

using Configure = std::function<void(jpeg_compress_struct&)>;

// A photo at quality 90 written by libjpeg: grey, RGB (stored YCbCr 4:2:0) or CMYK.
Bytes realJpeg(int width, int height, int components, const Configure& configure) {
    testsupport::LibjpegJob job;
    job.width = width, job.height = height, job.components = components;
    job.colorSpace = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    job.samples = photoSamples(width, height, components);
    job.configure = [&configure](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 90, TRUE);
        if (configure) configure(c);
    };
    return testsupport::libjpegFile(job);
}

// Spectral selection in nine bands a component and two bits of successive
// approximation: 11 scans a component, 35 for colour.
struct ManyScans {
    std::vector<jpeg_scan_info> scans;
    void apply(jpeg_compress_struct& c) {
        const int n = c.num_components;
        jpeg_scan_info dc{};
        dc.comps_in_scan = n;
        for (int i = 0; i < n; ++i) dc.component_index[i] = i;
        dc.Al = 1;
        scans.push_back(dc);
        const int bands[][2] = {{1, 2}, {3, 5}, {6, 9}, {10, 14}, {15, 20}, {21, 27}, {28, 35}, {36, 44}, {45, 63}};
        for (int ci = 0; ci < n; ++ci)
            for (const auto& b : bands) scans.push_back(acScan(ci, b[0], b[1], 0, 2));
        dc.Ah = 1, dc.Al = 0;
        scans.push_back(dc);
        for (int al = 1; al >= 0; --al)
            for (int ci = 0; ci < n; ++ci) scans.push_back(acScan(ci, 1, 63, al + 1, al));
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    }
    static jpeg_scan_info acScan(int component, int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1, s.component_index[0] = component, s.Ss = ss, s.Se = se, s.Ah = ah, s.Al = al;
        return s;
    }
};

// Scripts encoders write beyond libjpeg's own (cjpeg -scans), the shapes
// that cost a pass over the picture most often: a scan per coefficient, and
// five bits of successive approximation, whose refinement scans each visit
// every coefficient of every block.
struct Script {
    std::vector<jpeg_scan_info> scans;
    void add(std::vector<int> components, int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = static_cast<int>(components.size());
        for (std::size_t i = 0; i < components.size(); ++i) s.component_index[i] = components[i];
        s.Ss = ss, s.Se = se, s.Ah = ah, s.Al = al;
        scans.push_back(s);
    }
    // DC of every component, then each coefficient of the first alone, then
    // the other components' whole bands: 66 scans for colour, 64 for grey.
    static Script perCoefficient(int components) {
        Script s;
        s.add(components == 1 ? std::vector<int>{0} : std::vector<int>{0, 1, 2}, 0, 0, 0, 0);
        for (int k = 1; k < DCTSIZE2; ++k) s.add({0}, k, k, 0, 0);
        for (int c = 1; c < components; ++c) s.add({c}, 1, 63, 0, 0);
        return s;
    }
    // DC at two bits and its two refinements, then each component's band at
    // five bits and its five refinements: 21 scans for colour, 9 for grey.
    static Script approximation(int components) {
        Script s;
        const std::vector<int> all = components == 1 ? std::vector<int>{0} : std::vector<int>{0, 1, 2};
        s.add(all, 0, 0, 0, 2), s.add(all, 0, 0, 2, 1), s.add(all, 0, 0, 1, 0);
        for (int c = 0; c < components; ++c) {
            s.add({c}, 1, 63, 0, 5);
            for (int al = 4; al >= 0; --al) s.add({c}, 1, 63, al + 1, al);
        }
        return s;
    }
    void apply(jpeg_compress_struct& c, bool arithmetic) {
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
        c.arith_code = arithmetic ? TRUE : FALSE;
    }
};

void progressiveArithmetic(jpeg_compress_struct& c) {
    jpeg_simple_progression(&c);
    c.arith_code = TRUE;
}

void fullChroma(jpeg_compress_struct& c) {
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
}

// ---- costs measured in a child ------------------------------------------------------

struct DecodeCost {
    double cpuSeconds = 0;     // the least of three runs
    double peakGrowthMiB = 0;  // above the memory the child started with
    std::string error;         // of the decoder, or of the child
};

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A "VmRSS" or "VmHWM" line of /proc/self/status, in KiB; -1 when missing.
long statusKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long value = -1;
    const std::size_t length = std::strlen(field);
    while (value < 0 && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') value = std::atol(line + length + 1);
    std::fclose(status);
    return value;
}

DecodeCost costInChild(const std::function<void()>& decode) {
    const std::string answer = testsupport::runInChild([&] {
        // What the parent freed would otherwise serve the decoder unseen; the
        // peak starts from here.
        malloc_trim(0);
        std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        const bool reset = clear && std::fputs("5", clear) >= 0;
        if (clear && std::fclose(clear) != 0) return std::string("x cannot reset the peak");
        const long startKiB = statusKiB("VmRSS");
        if (!reset || startKiB < 0) return std::string("x cannot reset the peak");
        double best = std::numeric_limits<double>::max();
        std::string error = "-";
        for (int run = 0; run < 3; ++run) {
            const double start = processCpuSeconds();
            try {
                decode();
            } catch (const PictureError& e) {
                error = e.what();
            }
            best = std::min(best, processCpuSeconds() - start);
        }
        std::ostringstream out;
        out << best << ' ' << static_cast<double>(statusKiB("VmHWM") - startKiB) / 1024 << ' ' << error;
        return out.str();
    });
    DecodeCost cost;
    std::istringstream in(answer);
    if (!(in >> cost.cpuSeconds >> cost.peakGrowthMiB)) {
        cost.error = "child: " + answer;
        return cost;
    }
    std::getline(in >> std::ws, cost.error);
    if (cost.error == "-") cost.error.clear();
    return cost;
}

DecodeCost jpegCost(const Bytes& jpeg) {
    return costInChild([&] { codec::decodeJpeg(jpeg.data(), jpeg.size()); });
}

DecodeCost tiffCost(const Bytes& tiff) {
    return costInChild([&] { codec::decodeTiff(tiff.data(), tiff.size()); });
}

// The sanitizers' own allocator and shadow memory hide what the decoder takes.
bool memoryIsComparable() { return testsupport::addressSpaceCanBeLimited(); }

bool refusedForWork(const std::string& error) { return error.find("too much decoding work") != std::string::npos; }

// ---- crafted streams -------------------------------------------------------------------

CraftedJpeg frame(int width, int height, std::vector<testsupport::CraftedComponent> components, bool arithmetic) {
    CraftedJpeg j;
    j.width = width, j.height = height, j.components = std::move(components), j.arithmetic = arithmetic;
    j.adobe = j.components.size() == 4;
    return j;
}

const std::vector<testsupport::CraftedComponent> kGrey = {{1, 1}};
const std::vector<testsupport::CraftedComponent> kYcc420 = {{2, 2}, {1, 1}, {1, 1}};
const std::vector<testsupport::CraftedComponent> kCmyk = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};

// `count` copies of `scan`, a Huffman AC scan given runs of empty blocks over
// the whole component.
Bytes repeatedScan(CraftedJpeg j, CraftedScan scan, int count, bool emptyBlockRuns = false) {
    if (emptyBlockRuns) scan.data = testsupport::emptyBlockRuns(testsupport::blocksInScan(j, scan.components));
    j.scans.assign(static_cast<std::size_t>(count), scan);
    return testsupport::craftJpeg(j);
}

// As many copies of `scan` as the bound lets through.
Bytes scansUpToTheBound(const CraftedJpeg& j, const CraftedScan& scan, bool emptyBlockRuns = false) {
    int accepted = 0;
    for (int count = 1;; ++count) {
        const Bytes jpeg = repeatedScan(j, scan, count, emptyBlockRuns);
        if (countJpegScanWork(jpeg.data(), jpeg.size()).overBudget) break;
        accepted = count;
    }
    return repeatedScan(j, scan, accepted, emptyBlockRuns);
}

const CraftedScan kDcFirstOfAll3 = {{0, 1, 2}, 0, 0, 0, 0, {}};
const CraftedScan kDcFirstOfAll4 = {{0, 1, 2, 3}, 0, 0, 0, 0, {}};
const CraftedScan kDcRefineOfAll4 = {{0, 1, 2, 3}, 0, 0, 1, 0, {}};
const CraftedScan kAcFirst = {{0}, 1, 63, 0, 0, {}};
const CraftedScan kAcRefine = {{0}, 1, 63, 1, 0, {}};

// ---- plain JPEG ---------------------------------------------------------------------------

// Real scripts, Huffman and arithmetic, keep decoding with room to spare:
// none uses more than three quarters of either limit (measured: at most 58%
// of the passes' and 66% of the dense limit).
TEST(JpegScanWork, RealFilesOfEveryCommonScriptDecodeWithRoomToSpare) {
    ManyScans many420, manyCmyk, manyGrey, manyArith;
    const struct {
        const char* name;
        int components;
        Configure configure;
    } cases[] = {
        {"baseline", 3, nullptr},
        {"progressive", 3, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }},
        {"progressive 4:4:4", 3,
         [](jpeg_compress_struct& c) {
             fullChroma(c);
             jpeg_simple_progression(&c);
         }},
        {"progressive grey", 1, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }},
        {"progressive cmyk", 4, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }},
        {"progressive, restart every MCU", 3,
         [](jpeg_compress_struct& c) {
             jpeg_simple_progression(&c);
             c.restart_interval = 1;
         }},
        {"35 scans", 3, [&](jpeg_compress_struct& c) { many420.apply(c); }},
        {"46 scans cmyk", 4, [&](jpeg_compress_struct& c) { manyCmyk.apply(c); }},
        {"13 scans grey", 1, [&](jpeg_compress_struct& c) { manyGrey.apply(c); }},
        {"arithmetic sequential", 3, [](jpeg_compress_struct& c) { c.arith_code = TRUE; }},
        {"arithmetic progressive", 3, progressiveArithmetic},
        {"arithmetic progressive cmyk", 4, progressiveArithmetic},
        {"arithmetic progressive grey, restart every MCU", 1,
         [](jpeg_compress_struct& c) {
             jpeg_simple_progression(&c);
             c.arith_code = TRUE;
             c.restart_interval = 1;
         }},
        {"arithmetic 35 scans", 3,
         [&](jpeg_compress_struct& c) {
             manyArith.apply(c);
             c.arith_code = TRUE;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes jpeg = realJpeg(640, 480, c.components, c.configure);
        const JpegScanWork work = countJpegScanWork(jpeg.data(), jpeg.size());
        EXPECT_FALSE(work.overBudget);
        EXPECT_GT(work.scans, 0u);
        EXPECT_LE(work.passes, work.passBudget * 3 / 4);
        EXPECT_LE(work.dense, work.denseBudget * 3 / 4);
        EXPECT_NO_THROW(codec::decodeJpeg(jpeg.data(), jpeg.size()));
    }
}

// Scripts of a scan per coefficient and of deep successive approximation,
// which cost 0.9 to 1.6 times what libjpeg's progressive script costs (in
// djpeg, of photos up to 24 megapixels), read at every size, Huffman and
// arithmetic, colour and grey; the largest are only counted.
TEST(JpegScanWork, RealFilesOfUncommonScriptsRead) {
    const struct {
        const char* name;
        int components;
        bool arithmetic;
        bool approximation;  // or a scan per coefficient
        bool largest;        // counted at 24 megapixels too
    } scripts[] = {
        {"a scan per coefficient", 3, false, false, false},
        {"a scan per coefficient, grey", 1, false, false, true},
        {"a scan per coefficient, arithmetic", 3, true, false, false},
        {"a scan per coefficient, grey, arithmetic", 1, true, false, false},
        {"five bits of approximation", 3, false, true, false},
        {"five bits of approximation, grey", 1, false, true, false},
        {"five bits of approximation, arithmetic", 3, true, true, true},
        {"five bits of approximation, grey, arithmetic", 1, true, true, false},
    };
    const struct {
        int width, height;
        bool decode;
    } sizes[] = {{16, 16, true}, {256, 256, true}, {1024, 768, true}, {6000, 4000, false}};
    for (const auto& size : sizes) {
        for (const auto& script : scripts) {
            if (!size.decode && !script.largest) continue;
            SCOPED_TRACE(std::string(script.name) + ", " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            Script scans = script.approximation ? Script::approximation(script.components)
                                                : Script::perCoefficient(script.components);
            const Bytes jpeg = realJpeg(size.width, size.height, script.components,
                                        [&](jpeg_compress_struct& c) { scans.apply(c, script.arithmetic); });
            const JpegScanWork work = countJpegScanWork(jpeg.data(), jpeg.size());
            EXPECT_FALSE(work.overBudget);
            EXPECT_EQ(work.scans, scans.scans.size());
            if (size.decode) {
                EXPECT_NO_THROW(codec::decodeJpeg(jpeg.data(), jpeg.size()));
            }
        }
    }
}

// A Huffman scan's bits pay for what they decode, but a block they write a
// coefficient into costs more than its bits: with a one-bit code for a
// coefficient, 150 single-coefficient scans that put one into every block are
// refused, where 150 such scans of runs of empty blocks read.
TEST(JpegScanWork, HuffmanScansPayForEveryBlockTheirBitsWriteInto) {
    CraftedJpeg empty = frame(1024, 1024, kGrey, false);
    CraftedJpeg written = empty;
    written.acTable.assign(16, 0);
    written.acTable[0] = 1;  // one code of one bit ...
    written.acTable.push_back(0x01);  // ... for a coefficient of one bit
    const std::uint64_t blocks = testsupport::blocksInScan(empty, {0});
    const CraftedScan emptyScan = {{0}, 1, 1, 0, 0, testsupport::emptyBlockRuns(blocks)};
    const CraftedScan writingScan = {{0}, 1, 1, 0, 0, Bytes(blocks / 4, 0x55)};  // "0" "1": +1, block after block
    empty.scans.assign(150, emptyScan);
    written.scans.assign(150, writingScan);
    const Bytes cheap = testsupport::craftJpeg(empty);
    const Bytes costly = testsupport::craftJpeg(written);
    EXPECT_FALSE(countJpegScanWork(cheap.data(), cheap.size()).overBudget);
    EXPECT_NO_THROW(codec::decodeJpeg(cheap.data(), cheap.size()));
    const JpegScanWork work = countJpegScanWork(costly.data(), costly.size());
    EXPECT_TRUE(work.overBudget);
    EXPECT_LT(work.scans, 150u);
    try {
        codec::decodeJpeg(costly.data(), costly.size());
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_TRUE(refusedForWork(e.what())) << e.what();
    }
}

// Small pictures take the scripts of many scans that encoders write: a
// thumbnail or an icon has too few blocks for the per-block limit to cover
// the setting up of its scans.
TEST(JpegScanWork, SmallPicturesOfManyScansDecode) {
    for (const int size : {8, 16, 64}) {
        for (const int components : {1, 3, 4}) {
            for (const bool arithmetic : {false, true}) {
                SCOPED_TRACE(std::to_string(size) + " px, " + std::to_string(components) + " components" +
                             (arithmetic ? ", arithmetic" : ""));
                ManyScans many;
                const Bytes jpeg = realJpeg(size, size, components, [&](jpeg_compress_struct& c) {
                    many.apply(c);
                    c.arith_code = arithmetic ? TRUE : FALSE;
                });
                EXPECT_NO_THROW(codec::decodeJpeg(jpeg.data(), jpeg.size()));
            }
        }
    }
}

// Small crafted files that took seconds to minutes, at a hundredth of their
// pixels and with their scans: libjpeg would pass over the picture once a
// scan (over every coefficient of the band for a refinement) for a few bytes
// each. Those over the bound are refused before libjpeg decodes anything, at
// a fraction of what a real file of the size and layout costs; arithmetic DC
// refinement scans cost so little that 56 of them stay within it, and cost
// about what the real file costs (measured: 0.9 to 1.1 times).
TEST(JpegScanWork, CraftedScanShapesAreRefusedBeforeDecodingOrCostLessThanARealFile) {
    const Bytes realCmyk = realJpeg(1337, 1338, 4, progressiveArithmetic);
    const struct {
        const char* name;
        Bytes crafted;
        Bytes real;  // of the same size and layout
        bool refused;
    } cases[] = {
        {"arithmetic cmyk, 251 DC refinement scans", repeatedScan(frame(800, 500, kCmyk, true), kDcRefineOfAll4, 251),
         realJpeg(800, 500, 4, progressiveArithmetic), true},
        {"arithmetic cmyk, 56 DC first scans", repeatedScan(frame(1337, 1338, kCmyk, true), kDcFirstOfAll4, 56),
         realCmyk, true},
        {"arithmetic cmyk, 56 DC refinement scans", repeatedScan(frame(1337, 1338, kCmyk, true), kDcRefineOfAll4, 56),
         realCmyk, false},
        {"huffman 4:2:0, 251 DC scans", repeatedScan(frame(800, 500, kYcc420, false), kDcFirstOfAll3, 251),
         realJpeg(800, 500, 3, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }), true},
        {"grey, 500 AC refinement scans of empty blocks",
         repeatedScan(frame(500, 400, kGrey, false), kAcRefine, 500, true),
         realJpeg(500, 400, 1, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); }), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeCost real = jpegCost(c.real);
        const DecodeCost crafted = jpegCost(c.crafted);
        ASSERT_EQ(real.error, "");
        if (c.refused) {
            EXPECT_TRUE(refusedForWork(crafted.error)) << crafted.error;
            EXPECT_LT(crafted.cpuSeconds, real.cpuSeconds / 4)
                << crafted.cpuSeconds << " s against " << real.cpuSeconds;
        } else {
            EXPECT_EQ(crafted.error, "");
            EXPECT_LT(crafted.cpuSeconds, 2 * real.cpuSeconds)
                << crafted.cpuSeconds << " s against " << real.cpuSeconds;
        }
    }
}

// At their full sizes the refusal comes before the picture and libjpeg's
// coefficient buffer are allocated (715 MB and 1.4 GB at 13370 x 13380 CMYK).
TEST(JpegScanWork, CraftedShapesAtFullSizeAreRefusedWithoutTheirPictureMemory) {
    if (!testsupport::addressSpaceCanBeLimited()) GTEST_SKIP() << "the address space cannot be limited here";
    const Bytes shapes[] = {
        repeatedScan(frame(8000, 5000, kCmyk, true), kDcRefineOfAll4, 251),
        repeatedScan(frame(13370, 13380, kCmyk, true), kDcFirstOfAll4, 56),
        repeatedScan(frame(8000, 5000, kYcc420, false), kDcFirstOfAll3, 251),
        repeatedScan(frame(5000, 4000, kGrey, false), kAcRefine, 500, true),
    };
    for (const Bytes& jpeg : shapes) {
        SCOPED_TRACE(&jpeg - shapes);
        ASSERT_LT(jpeg.size(), 20000u);
        const std::string outcome = testsupport::runInChild([&] {
            const std::string limited = testsupport::limitAddressSpace(std::size_t{64} << 20);
            if (!limited.empty()) return limited;
            try {
                codec::decodeJpeg(jpeg.data(), jpeg.size());
                return std::string("read as a picture");
            } catch (const PictureError& e) {
                return std::string(refusedForWork(e.what()) ? "" : e.what());
            }
        });
        EXPECT_EQ(outcome, "");
    }
}

// Scans up to the bound, of each kind that costs a pass without data: they
// cost no more than about twice a real photo of the same size and layout, in
// time (measured: 0.3 to 1.4 times) and in memory.
TEST(JpegScanWork, WhatTheBoundLetsThroughCostsAboutWhatARealFileCosts) {
    constexpr int width = 1280, height = 960;
    const Bytes real420 = realJpeg(width, height, 3, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
    const Bytes realGrey = realJpeg(width, height, 1, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
    const Bytes realCmykArith = realJpeg(width, height, 4, progressiveArithmetic);
    const Bytes real444 = realJpeg(width, height, 3, [](jpeg_compress_struct& c) {
        fullChroma(c);
        jpeg_simple_progression(&c);
    });
    CraftedJpeg greyRestarts = frame(width, height, kGrey, false);
    greyRestarts.restartInterval = 1;
    CraftedJpeg greyWritten = frame(width, height, kGrey, false);
    greyWritten.acTable.assign(16, 0);
    greyWritten.acTable[0] = 1;
    greyWritten.acTable.push_back(0x01);  // a one-bit code for a coefficient of one bit
    const CraftedScan writeEveryBlock = {
        {0}, 1, 1, 0, 0, Bytes(testsupport::blocksInScan(greyWritten, {0}) / 4, 0x55)};
    CraftedJpeg sequential444 = frame(width, height, {{1, 1}, {1, 1}, {1, 1}}, false);
    sequential444.progressive = false;  // a scan a component: libjpeg buffers them all
    const struct {
        const char* name;
        Bytes crafted;
        const Bytes& real;
    } cases[] = {
        {"huffman 4:2:0 DC first", scansUpToTheBound(frame(width, height, kYcc420, false), kDcFirstOfAll3), real420},
        {"huffman 4:2:0 AC refinement of empty blocks",
         scansUpToTheBound(frame(width, height, kYcc420, false), kAcRefine, true), real420},
        {"huffman grey AC refinement of empty blocks",
         scansUpToTheBound(frame(width, height, kGrey, false), kAcRefine, true), realGrey},
        {"huffman grey AC first, restart every block", scansUpToTheBound(greyRestarts, kAcFirst), realGrey},
        {"huffman grey AC first, a coefficient into every block", scansUpToTheBound(greyWritten, writeEveryBlock),
         realGrey},
        {"huffman 4:4:4 sequential scans of one component", scansUpToTheBound(sequential444, {{0}, 0, 63, 0, 0, {}}),
         real444},
        {"arithmetic cmyk DC first", scansUpToTheBound(frame(width, height, kCmyk, true), kDcFirstOfAll4),
         realCmykArith},
        {"arithmetic cmyk DC refinement", scansUpToTheBound(frame(width, height, kCmyk, true), kDcRefineOfAll4),
         realCmykArith},
        {"arithmetic cmyk AC refinement", scansUpToTheBound(frame(width, height, kCmyk, true), kAcRefine),
         realCmykArith},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeCost real = jpegCost(c.real);
        const DecodeCost crafted = jpegCost(c.crafted);
        ASSERT_EQ(real.error, "");
        ASSERT_EQ(crafted.error, "");
        EXPECT_LT(crafted.cpuSeconds, 2.5 * real.cpuSeconds) << crafted.cpuSeconds << " s against " << real.cpuSeconds;
        if (memoryIsComparable()) {
            EXPECT_LT(crafted.peakGrowthMiB, 1.5 * real.peakGrowthMiB + 4)
                << crafted.peakGrowthMiB << " MiB against " << real.peakGrowthMiB;
        }
    }
}

// A few bytes of arithmetic-coded data can train the coder so that every
// following block decodes every coefficient of its band with large values,
// as densely as the busiest real picture: such a scan is counted at that
// cost. One full first pass over a component is what a real file holds; a
// second is refused, however cheap its passes look.
TEST(JpegScanWork, ArithmeticScansAreCountedAtTheDensestContentTheyCanDecode) {
    const CraftedScan dcFirst = {{0}, 0, 0, 0, 0, {}};
    CraftedJpeg grey = frame(512, 512, kGrey, true);
    grey.scans = {dcFirst, kAcFirst};
    const Bytes once = testsupport::craftJpeg(grey);
    grey.scans.push_back(kAcFirst);
    const Bytes twice = testsupport::craftJpeg(grey);
    EXPECT_FALSE(countJpegScanWork(once.data(), once.size()).overBudget);
    EXPECT_NO_THROW(codec::decodeJpeg(once.data(), once.size()));
    const JpegScanWork work = countJpegScanWork(twice.data(), twice.size());
    EXPECT_LT(work.passes, work.passBudget / 2);
    try {
        codec::decodeJpeg(twice.data(), twice.size());
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_TRUE(refusedForWork(e.what())) << e.what();
    }
}

// Bytes put where libjpeg's marker reader goes past them must not hide scans:
// a file of 100 empty AC refinement scans of a 1024 x 1024 grey picture (over
// the bound about four times) is refused however its markers are wrapped. And
// what libjpeg never reads as a scan is not counted: an EXIF thumbnail of
// many scans, scans after the end.
TEST(JpegScanWork, ScansAreCountedAsLibjpegReadsThem) {
    const CraftedJpeg base = frame(1024, 1024, kGrey, false);
    const Bytes runs = testsupport::emptyBlockRuns(128 * 128);
    auto withScanData = [&](const Bytes& data, int restartInterval = 0) {
        CraftedJpeg j = base;
        j.restartInterval = restartInterval;
        j.scans.assign(100, {{0}, 1, 63, 1, 0, data});
        return testsupport::craftJpeg(j);
    };
    Bytes stuffedAndRestarts = runs;  // an 0xFF data byte, fill bytes, a restart marker
    stuffedAndRestarts.insert(stuffedAndRestarts.end(), {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xD3, 0x12});
    Bytes reserved = runs;  // skipped by the resynchronisation after a restart
    reserved.insert(reserved.end(), {0xFF, 0x02, 0x00, 0xFF, 0x01});
    Bytes garbage = runs;  // bytes libjpeg skips (with a warning) to find the next marker
    garbage.insert(garbage.end(), {0x12, 0x34, 0xFF, 0xFF});
    Bytes shortSegment = withScanData(runs);  // an APP segment whose length claims nothing
    const Bytes app = {0xFF, 0xE5, 0x00, 0x00};
    shortSegment.insert(shortSegment.begin() + 2, app.begin(), app.end());
    const struct {
        const char* name;
        Bytes jpeg;
    } hidden[] = {
        {"plain", withScanData(runs)},
        {"stuffed bytes and restart markers", withScanData(stuffedAndRestarts)},
        {"reserved markers in restart intervals", withScanData(reserved, 1)},
        {"garbage between markers", withScanData(garbage)},
        {"an empty application segment", shortSegment},
    };
    for (const auto& c : hidden) {
        SCOPED_TRACE(c.name);
        const JpegScanWork work = countJpegScanWork(c.jpeg.data(), c.jpeg.size());
        EXPECT_TRUE(work.overBudget);
        EXPECT_LT(work.scans, 30u);
        EXPECT_THROW(codec::decodeJpeg(c.jpeg.data(), c.jpeg.size()), PictureError);
    }

    const Bytes thumbnail = withScanData(runs);
    Bytes sound = realJpeg(64, 64, 1, [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); });
    Bytes exif = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    exif.insert(exif.end(), thumbnail.begin(), thumbnail.end());
    exif[2] = static_cast<std::uint8_t>((exif.size() - 2) >> 8), exif[3] = static_cast<std::uint8_t>(exif.size() - 2);
    sound.insert(sound.begin() + 2, exif.begin(), exif.end());
    sound.insert(sound.end(), thumbnail.begin(), thumbnail.end());  // after the end
    const JpegScanWork work = countJpegScanWork(sound.data(), sound.size());
    EXPECT_FALSE(work.overBudget);
    EXPECT_EQ(work.scans, 6u);
    EXPECT_NO_THROW(codec::decodeJpeg(sound.data(), sound.size()));
}

// ---- JPEG in TIFF -----------------------------------------------------------------------

// A CMYK TIFF of `width` x (strips x rowsPerStrip) whose strips all hold the
// same stream, as several strips may.
Bytes sharedStreamTiff(int width, int strips, int rowsPerStrip, const Bytes& stream) {
    testsupport::JpegTiff t;
    t.width = width, t.height = strips * rowsPerStrip, t.samples = 4, t.photometric = 5, t.rowsPerStrip = rowsPerStrip;
    t.streams = {stream};
    t.streamOf.assign(static_cast<std::size_t>(strips), 0);
    return testsupport::jpegTiff(t);
}

// A TIFF whose strips or tiles are progressive streams written by libjpeg
// (libjpeg's script), each its own part of a photo.
Bytes progressiveTiff(int width, int height, int components, int rowsPerStrip, int tileSide, bool arithmetic) {
    testsupport::JpegTiff t;
    t.width = width, t.height = height, t.samples = components;
    t.photometric = components == 1 ? 1 : components == 3 ? 6 : 5;
    t.rowsPerStrip = rowsPerStrip, t.tileSide = tileSide;
    const int segmentWidth = tileSide ? tileSide : width;
    const int segmentHeight = tileSide ? tileSide : rowsPerStrip;
    const int across = (width + segmentWidth - 1) / segmentWidth;
    const int down = (height + segmentHeight - 1) / segmentHeight;
    for (int i = 0; i < across * down; ++i) {
        testsupport::LibjpegJob job;
        job.width = segmentWidth, job.height = segmentHeight, job.components = components;
        job.colorSpace = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_YCbCr : JCS_CMYK;
        job.samples = photoSamples(segmentWidth, segmentHeight, components);
        job.configure = [arithmetic](jpeg_compress_struct& c) {
            jpeg_set_quality(&c, 90, TRUE);
            jpeg_simple_progression(&c);
            c.arith_code = arithmetic ? TRUE : FALSE;
            c.write_JFIF_header = FALSE;
            c.write_Adobe_marker = FALSE;
        };
        t.streams.push_back(testsupport::libjpegFile(job));
        t.streamOf.push_back(static_cast<std::size_t>(i));
    }
    return testsupport::jpegTiff(t);
}

// libtiff decodes each strip or tile with its own libjpeg client, which
// stops at 100 scans a strip whatever its size. Real progressive strips and
// tiles read; a 2.3 KB TIFF of 13370 x 13380 CMYK whose 43 strips share one
// arithmetic stream of 99 scans (here at a hundredth of the pixels), and the
// same in tiles, are refused before libtiff decodes a strip.
TEST(TiffJpegWork, StripsAndTilesAreHeldToTheBoundOfTheirOwnSize) {
    for (const bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic);
        for (const Bytes& tiff :
             {progressiveTiff(300, 200, 4, 64, 0, arithmetic), progressiveTiff(300, 200, 3, 64, 0, arithmetic),
              progressiveTiff(300, 200, 1, 0, 128, arithmetic)})
            EXPECT_NO_THROW(codec::decodeTiff(tiff.data(), tiff.size()));
    }

    constexpr int width = 1337, strips = 43, rows = 32;
    const Bytes stream = repeatedScan(frame(width, rows, kCmyk, true), kDcRefineOfAll4, 99);
    const Bytes crafted = sharedStreamTiff(width, strips, rows, stream);
    ASSERT_LT(crafted.size(), 4000u);
    testsupport::JpegTiff tiled;
    tiled.width = 1024, tiled.height = 1024, tiled.samples = 4, tiled.photometric = 5, tiled.tileSide = 256;
    tiled.streams = {repeatedScan(frame(256, 256, kCmyk, true), kDcRefineOfAll4, 99)};
    tiled.streamOf.assign(16, 0);
    const Bytes real = progressiveTiff(width, strips * rows, 4, rows, 0, true);
    const DecodeCost realCost = tiffCost(real);
    ASSERT_EQ(realCost.error, "");
    for (const Bytes& tiff : {crafted, testsupport::jpegTiff(tiled)}) {
        const DecodeCost cost = tiffCost(tiff);
        EXPECT_TRUE(refusedForWork(cost.error)) << cost.error;
        EXPECT_NE(cost.error.find("cannot read TIFF data"), std::string::npos);
        EXPECT_LT(cost.cpuSeconds, realCost.cpuSeconds / 4) << realCost.cpuSeconds;
        if (memoryIsComparable()) {
            EXPECT_LT(cost.peakGrowthMiB, realCost.peakGrowthMiB / 4 + 4) << realCost.peakGrowthMiB;
        }
    }
}

// A tiled page is bounded as a whole: 256 tiles of 16 x 8192 of a 4096 x 1
// grey picture sharing one stream of 12 scans (a 4 KB file, libjpeg would
// pass over 25 million blocks) are refused before a tile is decoded, at a
// fraction of what a real tiled file of that picture costs (tiles of 256 x
// 256, as tiffcp writes them, each padded to its full size), which reads.
TEST(TiffJpegWork, AllTilesOfAPageAreBoundedTogether) {
    constexpr int width = 4096, tileWidth = 16, tileHeight = 8192;
    testsupport::JpegTiff crafted;
    crafted.width = width, crafted.height = 1, crafted.tileSide = tileWidth, crafted.tileHeight = tileHeight;
    crafted.streams = {repeatedScan(frame(tileWidth, tileHeight, kGrey, false), {{0}, 0, 0, 0, 0, {}}, 12)};
    crafted.streamOf.assign(width / tileWidth, 0);
    const Bytes craftedTiff = testsupport::jpegTiff(crafted);
    ASSERT_LT(craftedTiff.size(), 8000u);
    for (const bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic);
        const Bytes real = progressiveTiff(width, 1, 1, 0, 256, arithmetic);
        const DecodeCost realCost = tiffCost(real);
        EXPECT_EQ(realCost.error, "");
        const DecodeCost cost = tiffCost(craftedTiff);
        EXPECT_TRUE(refusedForWork(cost.error)) << cost.error;
        EXPECT_NE(cost.error.find("cannot read TIFF data"), std::string::npos);
        EXPECT_LT(cost.cpuSeconds, realCost.cpuSeconds / 4) << realCost.cpuSeconds;
    }
}

// libtiff lets the last strip's stream be taller than the rows left, as
// writers that keep the full strip height make it, and then decodes it whole:
// a progressive stream there could claim 65500 rows and cost their
// coefficients and scans. A stream up to the strip's height reads; a taller
// one is refused.
TEST(TiffJpegWork, LastStripHoldsNoMoreThanAStripsRows) {
    constexpr int width = 256, rows = 64;
    auto withLastStream = [&](int lastRows) {
        testsupport::JpegTiff t;
        t.width = width, t.height = 2 * rows + 8, t.samples = 1, t.photometric = 1, t.rowsPerStrip = rows;
        for (int r : {rows, rows, lastRows}) {
            testsupport::LibjpegJob job;
            job.width = width, job.height = r;
            job.samples = photoSamples(width, r, 1);
            job.configure = [](jpeg_compress_struct& c) { jpeg_simple_progression(&c); };
            t.streams.push_back(testsupport::libjpegFile(job));
        }
        t.streamOf = {0, 1, 2};
        return testsupport::jpegTiff(t);
    };
    for (const int lastRows : {8, rows}) {
        const Bytes tiff = withLastStream(lastRows);
        const Picture picture = codec::decodeTiff(tiff.data(), tiff.size());
        EXPECT_EQ(picture.height, 2 * rows + 8);
    }
    const Bytes tall = withLastStream(4000);
    try {
        codec::decodeTiff(tall.data(), tall.size());
        ADD_FAILURE() << "no error";
    } catch (const PictureError& e) {
        EXPECT_NE(std::string(e.what()).find("larger than the strip"), std::string::npos) << e.what();
    }
}

}  // namespace
