/*
 * Gives back the stack's references and draws layers in push order.
 */
#include "pglayerstack.h"

void PGLayerStack::pop() {
    if (layers.empty()) return;
    PGLayer* top = layers.back();
    // Off the stack before the release, which may delete it.
    layers.pop_back();
    top->release();
}

void PGLayerStack::clear() {
    for (PGLayer* layer : layers) layer->release();
    layers.clear();
}

void PGLayerStack::render() {
    for (PGLayer* layer : layers) layer->render();
}
