// The story's part of the rules' hook table: the talk verb hands over to the
// conversation engine. Installed once at start-up, beside the skills' part.
#pragma once

struct Game;
struct Entity;

void kd_story_install(void);
// The talk verb once the person is found within reach: opens the talk, or says
// why not. Free when the talk opened, refused otherwise.
int kd_story_talk_to(Game *g, Entity *e, Entity *who);
