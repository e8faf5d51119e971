// The Load dialog: the seven places, and a journey taken up from one of them.
// A place with nothing in it (or a file that will not load) answers with the
// sound of nothing there; the dialog is the Save dialog's, in its other mode.
#include "present/kd_panels.h"

namespace {

void load_draw(App *app) { kd_places_draw(app, false); }
bool load_input(App *app, const InputEvent *ev) { return kd_places_input(app, ev, false); }

}  // namespace

const PanelDef kd_panel_load = {"Load", kd_places_open, load_draw, load_input, nullptr, false};
