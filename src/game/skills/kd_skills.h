// The skills' part of the rules' hook table: crafting, rest, rites and the hints
// they give. Installed once at start-up, before any game is played.
#pragma once

void kd_skills_install(void);
