// The leak checker of the sanitizer build reads these. D-Bus keeps a connection buffer that SDL's video start-up
// opens and never frees; the engine tests open real windows too.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
