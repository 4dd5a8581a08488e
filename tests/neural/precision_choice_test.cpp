// How the neural process picks its arithmetic from AMPLIOR_PRECISION, the network's measured bf16
// difference and the processor.
#include "neural/process/PrecisionChoice.h"

#include <gtest/gtest.h>

TEST(NeuralPrecision, TheEnvironmentTheNetworkAndTheProcessorDecide)
{
    using P = CRunOptions::Precision;
    struct Case {
        const char* value;   // null: unset
        bool invisible, hasBf16;
        bool ok;
        P expected;
    };
    const Case cases[] = {
        {nullptr, true, true, true, P::BF16},    // unset: automatic
        {nullptr, false, true, true, P::F32},
        {"auto", true, true, true, P::BF16},
        {"auto", false, true, true, P::F32},
        {"fastest", false, true, true, P::BF16}, // previews: the fastest road whatever the difference
        {"fastest", true, false, true, P::F32},  // no bf16 instructions: float32 always
        {"auto", true, false, true, P::F32},
        {"f32", true, true, true, P::F32},
        {"bf17", true, true, false, P::F32},
        {"F32 ", true, true, false, P::F32},
    };
    for (const Case& c : cases) {
        P got = P::F32;
        const CStatus st = ChoosePrecision(c.value, c.invisible, c.hasBf16, got);
        EXPECT_EQ(st.ok(), c.ok) << (c.value ? c.value : "(unset)");
        if (st.ok()) {
            EXPECT_EQ(got, c.expected) << (c.value ? c.value : "(unset)") << " " << c.invisible << c.hasBf16;
        } else {
            EXPECT_NE(st.message().find("AMPLIOR_PRECISION"), std::string::npos);
        }
    }
}
