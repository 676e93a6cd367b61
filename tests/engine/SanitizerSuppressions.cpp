// The leak checker of the sanitizer build reads these. D-Bus keeps a connection buffer that SDL's video start-up
// opens and never frees; the engine tests open real windows too. libvorbisfile 1.3.7 loses the list of stream serial
// numbers it was collecting when a file turns out not to be Ogg Vorbis (8 bytes per refused file).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libvorbisfile.so\n";
}
