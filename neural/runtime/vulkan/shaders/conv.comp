#version 450
// Direct convolution (any kernel, stride and padding; also a fully connected layer as a kernel the size
// of its input) with its epilogue fused: bias, activation, then an optional weighted residual sum
// out = a * act(conv + bias) + b * residual. One invocation computes four neighbouring output pixels of
// four output channels: the weights are packed as vec4 over output channels ([oc/4][ic][kh][kw]), so
// each weight load feeds four pixels and each input load four channels.
#extension GL_GOOGLE_include_directive : require
layout(local_size_x = 16, local_size_y = 4, local_size_z = 1) in;
#include "common.glsl"

layout(push_constant) uniform Push {
    int inC, inH, inW, outC, outH, outW;
    int kh, kw, sh, sw, padT, padL;
    int act; float alpha; int slopeCount; int hasRes; float a; float b;
    uint src, dst, res;           // element offsets into the arena
    uint weights, bias, slopes;   // vec4 offsets into the constants (bias, slopes padded to vec4)
} p;

void main()
{
    const int ox0 = int(gl_GlobalInvocationID.x) * 4;
    const int oy = int(gl_GlobalInvocationID.y);
    const int o4 = int(gl_GlobalInvocationID.z);
    if (ox0 >= p.outW || oy >= p.outH || o4 * 4 >= p.outC)
        return;
    const vec4 b = pv[p.bias + o4];
    vec4 acc0 = b, acc1 = b, acc2 = b, acc3 = b;
    const int kArea = p.kh * p.kw;
    const int ixBase = ox0 * p.sw - p.padL;
    for (int ic = 0; ic < p.inC; ++ic) {
        const uint wRow = p.weights + uint((o4 * p.inC + ic) * kArea);
        const uint plane = p.src + uint(ic * p.inH * p.inW);
        for (int ky = 0; ky < p.kh; ++ky) {
            const int iy = oy * p.sh + ky - p.padT;
            if (iy < 0 || iy >= p.inH)
                continue;
            const uint row = plane + uint(iy * p.inW);
            for (int kx = 0; kx < p.kw; ++kx) {
                const vec4 w = pv[wRow + uint(ky * p.kw + kx)];
                const int ix = ixBase + kx;
                // Outside the picture the input is zero: read a clamped pixel and weigh it by zero.
                const int i0 = ix, i1 = ix + p.sw, i2 = ix + 2 * p.sw, i3 = ix + 3 * p.sw;
                const float v0 = (i0 >= 0 && i0 < p.inW) ? data[row + uint(clamp(i0, 0, p.inW - 1))] : 0.0;
                const float v1 = (i1 >= 0 && i1 < p.inW) ? data[row + uint(clamp(i1, 0, p.inW - 1))] : 0.0;
                const float v2 = (i2 >= 0 && i2 < p.inW) ? data[row + uint(clamp(i2, 0, p.inW - 1))] : 0.0;
                const float v3 = (i3 >= 0 && i3 < p.inW) ? data[row + uint(clamp(i3, 0, p.inW - 1))] : 0.0;
                acc0 += v0 * w;
                acc1 += v1 * w;
                acc2 += v2 * w;
                acc3 += v3 * w;
            }
        }
    }
    vec4 accs[4] = vec4[4](acc0, acc1, acc2, acc3);
    const uint planeOut = uint(p.outH * p.outW);
    for (int k = 0; k < 4; ++k) {
        const int oc = o4 * 4 + k;
        if (oc >= p.outC)
            break;
        const float slope = p.slopeCount == 0 ? 0.0 : pf[p.slopes * 4u + uint(p.slopeCount == 1 ? 0 : oc)];
        for (int j = 0; j < 4; ++j) {
            const int ox = ox0 + j;
            if (ox >= p.outW)
                break;
            const uint at = uint(oc) * planeOut + uint(oy * p.outW + ox);
            float v = Activate(p.act, accs[j][k], p.alpha, slope);
            if (p.hasRes != 0)
                v = p.a * v + p.b * data[p.res + at];
            data[p.dst + at] = v;
        }
    }
}
