#pragma once
// The games' trace of the player's play: "GameplayLog.txt" in the per-user data folder, apart from the engine's
// logs. Every line carries the time since the first line of the run; the file is opened and closed per line so it is
// complete even when the program ends abruptly, and it grows across runs. Main thread only.

// Formats printf-style (at most 2047 characters; longer messages are cut) and writes one line. A null format
// writes nothing.
void GameplayLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the text as one line.
void GameplayLogLine(const char* text);
// Writes the text as one line; a null text writes nothing.
void GameplayLog(const char* text);

// Forgets the time base, so that the next line starts a run again at zero. Tests only.
void ResetGameplayLogTimeBase();
