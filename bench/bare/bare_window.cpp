// The platform's floor for the start-up and memory benchmarks: a bare SDL2 + OpenGL program with nothing of the
// engine. It opens the window the game opens on a first start (full screen on the desktop, OpenGL, double
// buffered, the same compatibility context), presents one cleared frame and writes "First frame drawn" to the
// file named by its first argument. With "memory" as its second argument it also opens the audio output and
// draws one textured quad, and then writes its peak resident memory ("VmHWM <kB>") too. It then waits to be
// ended.
//   bench_bare_window <report file> [memory]
#include <SDL.h>
#include <SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void Report(const char* path, const std::string& line)
{
    std::ofstream out(path, std::ios::app);
    out << line << "\n";
}

void SilentCallback(void*, Uint8* stream, int length)
{
    std::memset(stream, 0, static_cast<size_t>(length));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* report = argv[1];
    const bool memory = argc > 2 && std::strcmp(argv[2], "memory") == 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!window)
        return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return 1;
    SDL_GL_MakeCurrent(window, context);
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    glViewport(0, 0, width, height);

    SDL_AudioDeviceID audio = 0;
    GLuint texture = 0;
    if (memory) {
        SDL_InitSubSystem(SDL_INIT_AUDIO);
        SDL_AudioSpec want{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = SilentCallback;
        SDL_AudioSpec have{};
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio)
            SDL_PauseAudioDevice(audio, 0);
        std::vector<Uint32> pixels(256 * 256, 0xFF8040C0u);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (memory) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(100, 100);
        glTexCoord2f(1, 0);
        glVertex2f(356, 100);
        glTexCoord2f(1, 1);
        glVertex2f(356, 356);
        glTexCoord2f(0, 1);
        glVertex2f(100, 356);
        glEnd();
    }
    SDL_GL_SwapWindow(window);
    Report(report, "First frame drawn");
    if (memory) {
        // A few frames more, as a running game keeps presenting, before the peak is read.
        for (int frame = 0; frame < 10; ++frame) {
            SDL_PumpEvents();
            glClear(GL_COLOR_BUFFER_BIT);
            SDL_GL_SwapWindow(window);
        }
        Report(report, "VmHWM " + std::to_string(PeakResidentKb()));
    }
    // Waits to be ended, handling the window's events as a running program does.
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT)
                goto done;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
done:
    if (audio)
        SDL_CloseAudioDevice(audio);
    if (texture)
        glDeleteTextures(1, &texture);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
