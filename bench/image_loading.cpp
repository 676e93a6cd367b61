// Loading a set of PNG and JPEG files through the engine (pak layer, decoders) against decoding the same files
// with libpng and libjpeg directly from stdio. The two should stay within about 10 % of each other.
#include "Renderer/ImageDecoders.h"
#include "bench/BenchSupport.h"
#include "engine/core/PakFileSystem.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>
#include <memory>
#include <png.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Makes three plasma pictures in a fresh temporary folder, each as PNG and as JPEG, and times two
// ways of decoding the whole set. MakeFiles fills the folder path and the two name lists before
// any timing, and both benchmarks then only read them, so each pass covers the same six files. The
// lists hold bare names: the engine finds them through the folder mounted in main, while the
// direct decoders put the folder in front themselves. Each pass sums decoded pixels, 2 x 1,048,576
// when every file loads.
std::string g_folder;
std::vector<std::string> g_png, g_jpeg;

bool MakeFiles()
{
    char pattern[] = "/tmp/nimbo_bench_XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern has to be a writable array and
    // not a string literal.
    if (!mkdtemp(pattern))
        return false;
    g_folder = pattern;
    const char* sizes[] = {"256x256", "512x384", "1024x768"};
    int n = 0;
    for (const char* size : sizes) {
        const std::string base = "pic" + std::to_string(n++);
        const std::vector<std::string> source = {"-size", size, "plasma:fractal", "-seed", "7"};
        std::vector<std::string> png = source, jpg = source;
        png.insert(png.end(), {"-alpha", "set", "PNG32:" + g_folder + "/" + base + ".png"});
        jpg.insert(jpg.end(), {"-quality", "90", g_folder + "/" + base + ".jpg"});
        if (!bench::RunProgram("convert", png) || !bench::RunProgram("convert", jpg))
            return false;
        g_png.push_back(base + ".png");
        g_jpeg.push_back(base + ".jpg");
    }
    return true;
}

size_t DirectPng(const std::string& name)
{
    FILE* file = std::fopen((g_folder + "/" + name).c_str(), "rb");
    if (!file)
        return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::unique_ptr<uint32_t[]> pixels;
    size_t count = 0;
    // A libpng error inside the block jumps back here with a non-zero value, which skips the
    // decoding and goes straight to the cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        // Pads RGB rows to four bytes with an opaque alpha; rows that already carry alpha, like
        // the PNG32 files made here, are left as they are. Either way a pixel fills one uint32_t.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        const int passes = png_set_interlace_handling(png);
        // Has to follow all the transformations above and precede the first row, since it makes
        // them take effect.
        png_read_update_info(png, info);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        count = size_t(width) * height;
        pixels.reset(new uint32_t[count]);
        // An interlaced file needs seven passes over the same rows, each adding pixels to what the
        // earlier ones left, so the buffer must persist between passes; other files take one.
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row(png, reinterpret_cast<png_bytep>(&pixels[size_t(y) * width]), nullptr);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return count;
}

size_t DirectJpeg(const std::string& name)
{
    FILE* file = std::fopen((g_folder + "/" + name).c_str(), "rb");
    if (!file)
        return 0;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // A libjpeg-turbo extension that writes four bytes a pixel, matching the uint32_t buffer and
    // the PNG side's byte order. It must be set between reading the header and starting
    // decompression.
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const size_t count = size_t(cinfo.output_width) * cinfo.output_height;
    std::unique_ptr<uint32_t[]> pixels(new uint32_t[count]);
    while (cinfo.output_scanline < cinfo.output_height) {
        // jpeg_read_scanlines advances output_scanline, so the row pointer is worked out anew each
        // time: at width 512, scanline 2 starts at pixel 1024.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(&pixels[size_t(cinfo.output_scanline) * cinfo.output_width]);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return count;
}

void EngineLoad(benchmark::State& state)
{
    for (auto _ : state) {
        size_t pixels = 0;
        for (const auto* list : {&g_png, &g_jpeg})
            for (const std::string& name : *list)
                if (Nimbo::DecodedImage image = Nimbo::LoadImageFile(name, false))
                    pixels += size_t(image->width) * image->height;
        // Keeps the compiler from discarding the sum as unused.
        benchmark::DoNotOptimize(pixels);
    }
}

void DirectLoad(benchmark::State& state)
{
    for (auto _ : state) {
        size_t pixels = 0;
        for (const std::string& name : g_png)
            pixels += DirectPng(name);
        for (const std::string& name : g_jpeg)
            pixels += DirectJpeg(name);
        benchmark::DoNotOptimize(pixels);
    }
}

BENCHMARK(EngineLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The order matters: MakeFiles sets the folder that PakMount takes, and a failed step stops
    // the later ones.
    if (!MakeFiles() || !Nimbo::PakFileSystemInit(argv[0]) || !Nimbo::PakMount(g_folder, nullptr, false)) {
        std::fprintf(stderr, "could not prepare the pictures\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Nimbo::PakFileSystemShutdown();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so leftovers do not
    // change the exit code.
    std::filesystem::remove_all(g_folder, ec);
    return 0;
}
