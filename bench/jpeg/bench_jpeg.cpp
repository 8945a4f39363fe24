// Decoding speed of our JPEG decoder against libjpeg-turbo (default decompression to 32-bit BGRA pixels),
// one thread, same files, same run. Usage: bench_jpeg [-n ITERATIONS] [-scale 1|2|4|8] FILE.jpg ...
// Photographs: bench/jpeg/get-photos.sh (sequential in three samplings, and progressive). Each figure is the
// best of the iterations; both decoders get a fresh output buffer of the same kind on every decoding.
// "portable" is ours with the AVX2 routines switched off. With -scale both decode at that reduction
// (libjpeg-turbo's scale_denom); megapixels count the full image.
#include "imaging/jpeg/JpegDecoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/mman.h>

namespace {

int Scale = 1; // the reduction both decoders decode at

// The thread's processor time (user and system, so page faults count): on a shared machine this is far
// steadier than the wall clock, and both decoders run on this one thread.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The output buffer of libjpeg-turbo, allocated the way our decoder allocates its own (cache-line aligned,
// huge pages asked for), so that the ratio compares decoding rather than page faults.
unsigned char* AllocateOutput(std::size_t bytes) {
    auto* p = static_cast<unsigned char*>(std::aligned_alloc(64, (bytes + 63) & ~std::size_t(63)));
    constexpr std::uintptr_t huge = 2u << 20;
    if (p != nullptr && bytes >= 2 * huge) {
        const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + huge - 1) & ~(huge - 1);
        const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(huge - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return p;
}

// One decoding by libjpeg-turbo; returns false on an error.
bool DecodeTurbo(const std::vector<unsigned char>& data, unsigned& width, unsigned& height) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_BGRA;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(Scale);
    jpeg_start_decompress(&info);
    width = info.image_width;
    height = info.image_height;
    const std::size_t stride = static_cast<std::size_t>(info.output_width) * 4;
    auto* pixels = AllocateOutput(stride * info.output_height);
    JSAMPROW rows[16];
    while (info.output_scanline < info.output_height) {
        const unsigned n = std::min(16u, info.output_height - info.output_scanline);
        for (unsigned i = 0; i < n; ++i)
            rows[i] = pixels + stride * (info.output_scanline + i);
        jpeg_read_scanlines(&info, rows, n);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(pixels);
    return true;
}

bool DecodeOurs(const std::vector<unsigned char>& data, unsigned& width, unsigned& height) {
    TJpegDecodeContext* context = nullptr;
    if (DecodeJpegScaled(data.data(), data.size(), Scale, context) != JpegStatusComplete)
        return false;
    width = static_cast<unsigned>(context->ImageWidth);
    height = static_cast<unsigned>(context->ImageHeight);
    FreeJpegContext(context);
    return true;
}

// Best megapixels per second over the iterations.
template <typename F> double Measure(F decode, const std::vector<unsigned char>& data, int iterations) {
    double best = 1e30;
    unsigned w = 0, h = 0;
    for (int i = 0; i < iterations; ++i) {
        const double start = ThreadSeconds();
        if (!decode(data, w, h))
            return 0;
        best = std::min(best, ThreadSeconds() - start);
    }
    return static_cast<double>(w) * h / 1e6 / best;
}

std::string Sampling(const std::vector<unsigned char>& data) {
    // The sampling factors of the frame header, as "2x2,1x1,1x1", after "p " for a progressive frame.
    for (std::size_t i = 2; i + 10 < data.size();) {
        if (data[i] != 0xFF)
            return "?";
        const int marker = data[i + 1];
        const std::size_t length = (data[i + 2] << 8) | data[i + 3];
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            std::string s = marker == 0xC2 ? "p " : "";
            for (int c = 0; c < data[i + 9] && i + 11 + 3 * c < data.size(); ++c) {
                const int hv = data[i + 11 + 3 * c];
                if (c)
                    s += ',';
                s += std::to_string(hv >> 4);
                s += 'x';
                s += std::to_string(hv & 15);
            }
            return s;
        }
        i += 2 + length;
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    int iterations = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-n") == 0 && i + 1 < argc)
            iterations = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-scale") == 0 && i + 1 < argc)
            Scale = std::atoi(argv[++i]);
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: %s [-n ITERATIONS] [-scale 1|2|4|8] FILE.jpg ...\n", argv[0]);
        return 1;
    }
    if (Scale != 1 && Scale != 2 && Scale != 4 && Scale != 8) {
        std::fprintf(stderr, "scale must be 1, 2, 4 or 8\n");
        return 1;
    }
    if (Scale != 1)
        std::printf("decoding at 1/%d\n", Scale);
    std::printf("%-28s %-14s %9s %9s %9s %7s\n", "file", "sampling", "ours", "portable", "turbo", "ratio");
    for (const std::string& name : files) {
        std::ifstream file(name, std::ios::binary);
        const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
        JpegAllowVectorInstructions(false);
        const double portable = Measure(DecodeOurs, data, iterations);
        JpegAllowVectorInstructions(true);
        const double ours = Measure(DecodeOurs, data, iterations);
        const double turbo = Measure(DecodeTurbo, data, iterations);
        const std::string base = name.substr(name.find_last_of('/') + 1);
        std::printf("%-28s %-14s %9.1f %9.1f %9.1f %7.2f   (MP/s; ratio = ours / turbo)\n", base.c_str(),
                    Sampling(data).c_str(), ours, portable, turbo, turbo > 0 ? ours / turbo : 0.0);
    }
    return 0;
}
