/*
 * Checks who owns the layers on a PGLayerStack, using layers that write their id to a shared
 * vector when destroyed. The tests never delete a layer, so the recorded ids show when the stack's
 * release destroyed one and in what order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pglayerstack.h"

namespace {

struct CountingLayer : PGLayer {
    CountingLayer(std::vector<int>* released, int id) : released(released), id(id) {}
    ~CountingLayer() override { released->push_back(id); }
    int update(unsigned int) override { return 0; }
    void render() override { ++renders; }
    std::vector<int>* released;
    int id;
    int renders = 0;
};

}  // namespace

TEST(LayerStack, PopReleasesTheTopAndClearReleasesBottomToTop) {
    // Declared before the stack so that it outlives it: layer destructors write here.
    std::vector<int> released;
    PGLayerStack stack;
    CountingLayer* a = new CountingLayer(&released, 1);
    CountingLayer* b = new CountingLayer(&released, 2);
    CountingLayer* c = new CountingLayer(&released, 3);
    stack.push(a);
    stack.push(b);
    stack.push(c);
    EXPECT_EQ(stack.top(), c);
    stack.pop();
    EXPECT_EQ(released, std::vector<int>({3}));
    EXPECT_EQ(stack.top(), b);
    stack.render();
    // Reading a and b is valid only until clear() destroys them.
    EXPECT_EQ(a->renders, 1);
    EXPECT_EQ(b->renders, 1);
    stack.clear();
    EXPECT_EQ(released, std::vector<int>({3, 1, 2}));
    EXPECT_TRUE(stack.empty());
    stack.pop();  // nothing left: no effect
}

TEST(LayerStack, AHolderThatRetainedALayerKeepsItAlive) {
    std::vector<int> released;
    CountingLayer* a = new CountingLayer(&released, 7);
    {
        PGLayerStack stack;
        // This extra reference outlasts the stack, whose destructor gives up only its own.
        a->retain();
        stack.push(a);
    }
    EXPECT_TRUE(released.empty());
    a->release();
    EXPECT_EQ(released, std::vector<int>({7}));
}
