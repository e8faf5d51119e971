// Captures the SDL log lines ("art: ..." and the like) written while it lives.
#pragma once
#include <SDL3/SDL.h>
#include <string>
#include <vector>

// Saves the previous output function so the destructor can put it back; meanwhile each message is
// only stored, never passed on to it.
struct LogCapture {
    std::vector<std::string> lines;
    SDL_LogOutputFunction old_fn = nullptr;
    void *old_data = nullptr;
    LogCapture() {
        SDL_GetLogOutputFunction(&old_fn, &old_data);
        SDL_SetLogOutputFunction(
            [](void *self, int, SDL_LogPriority, const char *msg) {
                static_cast<LogCapture *>(self)->lines.push_back(msg);
            },
            this);
    }
    ~LogCapture() { SDL_SetLogOutputFunction(old_fn, old_data); }
    // Copies are barred because SDL holds this object's address as the callback's data.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    // A line counts once, however often part occurs in it.
    int count(const std::string &part) const {
        int n = 0;
        for (const auto &l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
};
