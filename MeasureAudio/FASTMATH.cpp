#include "FASTMATH.h"

#include <mutex>

float FASTMATH::s_sine[360];
float FASTMATH::s_cosine[360];
std::atomic<bool> FASTMATH::s_TablesBuilt(false);

namespace
{
std::once_flag s_tablesOnce;
}

FASTMATH::FASTMATH()
{
    BuildTables();
}

void FASTMATH::BuildTables()
{
    if (s_TablesBuilt.load(std::memory_order_acquire))
        return;
    // Two threads may build their first objects at once; only one fills the tables.
    std::call_once(s_tablesOnce, [] {
        for (int d = 0; d < 360; ++d)
        {
            const float a = D2R(d);
            s_sine[d] = static_cast<float>(std::sin(static_cast<double>(a)));
            s_cosine[d] = static_cast<float>(std::cos(static_cast<double>(a)));
        }
        s_TablesBuilt.store(true, std::memory_order_release);
    });
}
