#pragma once
// A network compiled for one back end at one input size, as the upscaler drives it: run a tile, or run
// the tiles up to a global pool, fix the pool's values for the whole picture and go on. The oneDNN
// executor (CDnnlNet) and the Vulkan one (CVulkanNet) have these operations under the same names;
// CPlanOf wraps either.
#include "imaging/Status.h"
#include "neural/runtime/Network.h"
#include "neural/runtime/reference/Tensor.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class CNetPlan {
public:
    virtual ~CNetPlan() = default;
    virtual CStatus Run(const CTensor& input, CTensor& output, const std::atomic<bool>* cancel) = 0;
    virtual CStatus Continue(CTensor& output, const std::atomic<bool>* cancel) = 0;
    virtual int poolCount() const = 0;
    virtual CStatus RunToPool(const CTensor& input, int pool, int y0, int y1, int x0, int x1, std::vector<double>& sums,
                              long long& count, const std::atomic<bool>* cancel, bool resume) = 0;
    virtual void SetPoolValues(int pool, std::vector<float> values) = 0;
    virtual void SetStepCallback(std::function<void(int step, int steps)> callback) = 0;
    virtual CShape outputShape() const = 0;
    virtual std::size_t arenaBytes() const = 0;
};

template <class T>
class CPlanOf final : public CNetPlan {
public:
    explicit CPlanOf(std::unique_ptr<T> net) : m_net(std::move(net)) {}
    CStatus Run(const CTensor& input, CTensor& output, const std::atomic<bool>* cancel) override
    {
        return m_net->Run(input, output, cancel);
    }
    CStatus Continue(CTensor& output, const std::atomic<bool>* cancel) override { return m_net->Continue(output, cancel); }
    int poolCount() const override { return m_net->poolCount(); }
    CStatus RunToPool(const CTensor& input, int pool, int y0, int y1, int x0, int x1, std::vector<double>& sums,
                      long long& count, const std::atomic<bool>* cancel, bool resume) override
    {
        return m_net->RunToPool(input, pool, y0, y1, x0, x1, sums, count, cancel, resume);
    }
    void SetPoolValues(int pool, std::vector<float> values) override { m_net->SetPoolValues(pool, std::move(values)); }
    void SetStepCallback(std::function<void(int, int)> callback) override { m_net->SetStepCallback(std::move(callback)); }
    CShape outputShape() const override { return m_net->outputShape(); }
    std::size_t arenaBytes() const override { return m_net->arenaBytes(); }

private:
    std::unique_ptr<T> m_net;
};
