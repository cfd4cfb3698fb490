// The stack of layers: every layer draws each frame, bottom first; only the top one gets input.
// Each entry owns the reference its layer's create returned.
#ifndef PAGREL_UI_PGLAYERSTACK_H
#define PAGREL_UI_PGLAYERSTACK_H

#include <vector>

#include "pglayer.h"

class PGLayerStack {
public:
    ~PGLayerStack() { clear(); }

    // Takes over the caller's reference.
    void push(PGLayer* layer) { layers.push_back(layer); }
    void pop();
    // Releases every layer, bottom to top.
    void clear();

    PGLayer* top() const { return layers.empty() ? nullptr : layers.back(); }
    // The layer of type T nearest the top, or null: the stack keeps it alive until it is popped
    // or cleared, so the pointer is for the moment only, never to keep.
    template <typename T>
    T* topmost() const {
        for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
            if (T* layer = dynamic_cast<T*>(*it)) return layer;
        }
        return nullptr;
    }
    bool empty() const { return layers.empty(); }
    int size() const { return static_cast<int>(layers.size()); }
    void render();

private:
    std::vector<PGLayer*> layers;
};

#endif
