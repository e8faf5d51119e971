// Actions in the journey's recording: packed into an entry field by field,
// and unpacked again for the replay.
#pragma once
#include "core/kd_record.h"
#include "kd_action.h"

KdRecEntry kd_record_action(const Action *a);
// False when the entry holds no action the dispatcher knows.
bool kd_record_to_action(const KdRecEntry *e, Action *out);
