/*
 * Packs an Action into a recording entry and unpacks it for replay: verb, actor and target go into
 * the entry's a, b and c, and the rest into twelve data bytes, each 16-bit value low byte first.
 */
#include "kd_record_act.h"
#include <cstring>

namespace {

// Only the low 16 bits survive: 70000 is stored as 4464.
void put16(uint8_t *p, int v) {
    p[0] = (uint8_t)(v & 0xff);
    p[1] = (uint8_t)((v >> 8) & 0xff);
}
int16_t get16(const uint8_t *p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }

}  // namespace

KdRecEntry kd_record_action(const Action *a) {
    KdRecEntry e = {};
    e.kind = KD_REC_ACT;
    if (!a) return e;
    e.a = a->verb;
    e.b = a->actor;
    e.c = (int32_t)a->target;
    uint8_t *p = e.data;
    p[0] = (uint8_t)a->dx;
    p[1] = (uint8_t)a->dy;
    put16(p + 2, a->slot);
    put16(p + 4, a->other);
    put16(p + 6, a->ground);
    put16(p + 8, a->count);
    put16(p + 10, a->arg);
    return e;
}

bool kd_record_to_action(const KdRecEntry *e, Action *out) {
    // Verb 0 and verbs from KD_V_COUNT up are refused; kd_action fills whatever the entry does not
    // carry.
    if (!e || !out || e->kind != KD_REC_ACT || e->a < 1 || e->a >= KD_V_COUNT) return false;
    Action a = kd_action(e->a);
    a.actor = e->b;
    a.target = (kd_pos)e->c;
    const uint8_t *p = e->data;
    a.dx = (int8_t)p[0];
    a.dy = (int8_t)p[1];
    a.slot = get16(p + 2);
    a.other = get16(p + 4);
    a.ground = get16(p + 6);
    a.count = get16(p + 8);
    a.arg = get16(p + 10);
    *out = a;
    return true;
}
