// Journeys in the window: the journey file written when a journey ends or the
// player quits, and a recorded journey played back in the usual view, with
// keys to pause it, step it one command at a time and change its speed.
#pragma once
#include <cstddef>

struct App;
struct InputEvent;

// Starts playing a journey file or a save's recording back; the replayed
// game becomes the app's game. False (with the reason) when it is refused.
bool kd_replay_view_start(App *app, const char *path, char *err, size_t err_size);
bool kd_replay_view_active(void);
// Keys while watching; true when the event was the replay's (every key and
// press is: the journey is watched, not played).
bool kd_replay_view_input(App *app, const InputEvent *ev);
// Gives the next commands when their time has come.
void kd_replay_view_update(App *app);
void kd_replay_view_draw(App *app);
// Ends the playback; the game stays with the app.
void kd_replay_view_stop(App *app);

// Writes the current game's journey beside the saves once it is over.
void kd_journey_view_watch(App *app);
// Writes the current game's journey beside the saves (the player quits).
void kd_journey_view_write(App *app);
