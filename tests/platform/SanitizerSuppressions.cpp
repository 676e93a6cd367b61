// The leak checker of the sanitizer build reads these. D-Bus keeps a connection buffer that SDL's video start-up
// opens and never frees; it is not ours to release.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
