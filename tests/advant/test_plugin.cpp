// A converter for the tests: each picture becomes one LINE from (0, 0) to
// (the picture name's length, 10); a picture whose name holds "fail" fails.
#include <cstring>

#include "platform/advant/quarn_advant.h"

extern "C" {

__attribute__((visibility("default"))) uint32_t quarn_advant_abi(void) {
#ifdef ADVANT_TEST_OTHER_ABI
    return QUARN_ADVANT_ABI_VERSION + 1;
#else
    return QUARN_ADVANT_ABI_VERSION;
#endif
}

__attribute__((visibility("default"))) int convert(QuarnAdvantContext* c, const char* picture, intptr_t, intptr_t,
                                                   void (*print)(const char*)) {
    if (!c || c->abi != QUARN_ADVANT_ABI_VERSION || !picture) return 1;
    if (std::strstr(picture, "fail")) {
        print("\nThe test converter refuses this picture.\n");
        return 1;
    }
    const int e = c->new_entity(c->drawing, 8, 0, 0, 0);
    if (!e) return 1;
    const double points[4] = {0, 0, static_cast<double>(std::strlen(picture)), 10};
    if (!c->add_record(c->drawing, e, 3, 0, sizeof points, points)) return 1;
    return c->regenerate(c->drawing, e) ? 0 : 1;
}
}
