#pragma once
// A recording fake of the painter's GPU operations: every call is logged, surfaces hand out scripted
// acquire statuses, and read-back mappings complete on poll.
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "painter/gpu.h"

namespace vorna::painter::testing {

struct PassCommand {
    std::string op;
    uint64_t a = 0, b = 0, c = 0, d = 0;
};

class FakePass : public RenderPass {
public:
    std::vector<PassCommand> commands;
    void set_viewport(float x, float y, float w, float h) override {
        commands.push_back({"viewport", uint64_t(x), uint64_t(y), uint64_t(w), uint64_t(h)});
    }
    void set_pipeline(Handle p) override { commands.push_back({"pipeline", p}); }
    void bind_group(uint32_t i, Handle g) override { commands.push_back({"group", i, g}); }
    void set_scissor(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override {
        commands.push_back({"scissor", x, y, w, h});
    }
    void set_index_buffer(Handle b, uint64_t s, uint64_t e) override {
        commands.push_back({"index", b, s, e});
    }
    void set_vertex_buffer(Handle b, uint64_t s, uint64_t e) override {
        commands.push_back({"vertex", b, s, e});
    }
    void draw_indexed(uint32_t n) override { commands.push_back({"draw_indexed", n}); }
    void draw(uint32_t n) override { commands.push_back({"draw", n}); }
    std::vector<PassCommand> only(const std::string& op) const {
        std::vector<PassCommand> out;
        for (const auto& c : commands)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
};

class FakeGpu : public Gpu {
public:
    std::vector<std::string> log;
    std::map<Handle, std::vector<uint8_t>> buffers;
    struct Texture {
        Extent size;
        TextureFormat format;
        bool alive = true;
    };
    std::map<Handle, Texture> textures;
    std::map<Handle, SamplerDesc> samplers;
    std::map<Handle, std::pair<Handle, Handle>> groups; // texture, sampler
    std::vector<FakePass> passes;
    std::map<Handle, SurfaceConfig> configured;
    std::map<Handle, std::deque<SurfaceStatus>> statuses; // scripted acquires
    std::map<Handle, Handle> surface_texture;
    bool linear = false;
    bool fail_staging = false;
    bool copies_to_surface = true;                     // surface textures take copies
    bool keeps_contents = false;                       // surface textures come back as shown
    size_t surface_images = 1;                         // acquires go round this many textures
    std::map<Handle, std::vector<Handle>> rotation;    // per surface, past the first texture
    std::vector<std::vector<ScissorRect>> area_copies; // the areas of each partial copy
    std::vector<std::vector<ScissorRect>> kept_passes; // the areas of each pass that kept its target
    int presents = 0, submits = 0, uniform_writes = 0;
    struct Map {
        Handle buffer;
        MapDone done;
    };
    std::vector<Map> maps;

    Handle next = 100;

    MeshPipeline create_mesh_pipeline(TextureFormat, bool lin, const RendererSettings&, Handle) override {
        linear = lin;
        return {next++, next++};
    }
    Handle create_copy_pipeline(TextureFormat) override { return next++; }
    Handle create_buffer(BufferKind kind, uint64_t size, const char*) override {
        Handle h = next++;
        buffers[h].resize(size);
        log.push_back(fmt::format("create_buffer {} {}", int(kind), size));
        return h;
    }
    void destroy_buffer(Handle b) override {
        buffers.erase(b);
        log.push_back(fmt::format("destroy_buffer {}", b));
    }
    void write_buffer(Handle b, uint64_t offset, std::span<const uint8_t> bytes) override {
        ++uniform_writes;
        auto& v = buffers.at(b);
        std::copy(bytes.begin(), bytes.end(), v.begin() + offset);
    }
    std::span<uint8_t> staging_write(Handle b, uint64_t offset, uint64_t size) override {
        log.push_back(fmt::format("staging {} {}", offset, size));
        if (fail_staging)
            return {};
        return std::span<uint8_t>(buffers.at(b).data() + offset, size);
    }
    Handle create_texture(Extent size, TextureFormat format, bool, const char*) override {
        Handle h = next++;
        textures[h] = {size, format};
        log.push_back(fmt::format("create_texture {}x{}", size.width, size.height));
        return h;
    }
    void write_texture(Handle t, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                       std::span<const uint8_t>) override {
        log.push_back(fmt::format("write_texture {} {},{} {}x{}", t, x, y, w, h));
    }
    void destroy_texture(Handle t) override {
        textures[t].alive = false;
        log.push_back(fmt::format("destroy_texture {}", t));
    }
    Extent texture_size(Handle t) const override { return textures.at(t).size; }
    TextureFormat texture_format(Handle t) const override { return textures.at(t).format; }
    Handle create_sampler(const SamplerDesc& d) override {
        Handle h = next++;
        samplers[h] = d;
        return h;
    }
    Handle create_texture_group(Handle t, Handle s) override {
        Handle h = next++;
        groups[h] = {t, s};
        return h;
    }
    void destroy_group(Handle g) override { groups.erase(g); }
    bool configure_surface(Handle s, const SurfaceConfig& c) override {
        log.push_back(fmt::format("configure {} {}x{}", s, c.width, c.height));
        if (c.width == 0)
            configured.erase(s);
        else
            configured[s] = c;
        return true;
    }
    Acquired acquire(Handle s) override {
        log.push_back("acquire");
        SurfaceStatus status = SurfaceStatus::Success;
        if (auto& q = statuses[s]; !q.empty()) {
            status = q.front();
            q.pop_front();
        }
        if (status != SurfaceStatus::Success && status != SurfaceStatus::Suboptimal)
            return {status, 0};
        const SurfaceConfig& c = configured.at(s);
        Handle& tex = surface_texture[s];
        if (!tex || textures[tex].size != Extent{c.width, c.height, 1}) {
            tex = next++;
            textures[tex] = {Extent{c.width, c.height, 1}, c.format};
            rotation[s].clear();
        } else if (surface_images > 1) {
            auto& r = rotation[s];
            r.push_back(tex);
            if (r.size() >= surface_images) {
                tex = r.front();
                r.erase(r.begin());
            } else {
                tex = next++;
                textures[tex] = {Extent{c.width, c.height, 1}, c.format};
            }
        }
        return {status, tex};
    }
    void present(Handle) override {
        ++presents;
        log.push_back("present");
    }
    void begin_frame() override { log.push_back("begin_frame"); }
    RenderPass& begin_pass(Handle target, const float*, const char* label) override {
        log.push_back(fmt::format("begin_pass {} {}", target, label));
        passes.emplace_back();
        return passes.back();
    }
    RenderPass& begin_pass_keeping(Handle target, const float*, std::span<const ScissorRect> areas,
                                   const char* label) override {
        log.push_back(fmt::format("begin_pass_keeping {} {} {}", target, label, areas.size()));
        kept_passes.emplace_back(areas.begin(), areas.end());
        passes.emplace_back();
        return passes.back();
    }
    void end_pass() override {}
    bool can_copy_to(Handle t) const override {
        for (const auto& [s, tex] : surface_texture)
            if (tex == t)
                return copies_to_surface;
        return true;
    }
    void copy_texture(Handle from, Handle to) override { log.push_back(fmt::format("blit {} {}", from, to)); }
    void copy_texture_areas(Handle from, Handle to, std::span<const ScissorRect> areas) override {
        log.push_back(fmt::format("area_blit {} {}", from, to));
        area_copies.emplace_back(areas.begin(), areas.end());
    }
    bool surface_keeps_contents() const override { return keeps_contents; }
    void copy_texture_to_buffer(Handle t, Handle b, uint32_t padded) override {
        log.push_back(fmt::format("copy {} {} {}", t, b, padded));
    }
    void submit() override {
        ++submits;
        log.push_back("submit");
    }
    void map_read(Handle b, MapDone done) override { maps.push_back({b, std::move(done)}); }
    void poll() override {
        auto ready = std::move(maps);
        maps.clear();
        for (auto& m : ready) {
            m.done(std::span<const uint8_t>(buffers.at(m.buffer)));
            buffers.erase(m.buffer);
        }
    }
    size_t pending_maps() const override { return maps.size(); }

    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& l : log)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

class FakeInstance : public GpuInstance {
public:
    std::vector<AdapterInfo> adapter_list{
        AdapterInfo{"Vulkan", DeviceType::Cpu, "llvmpipe", "llvmpipe", "Mesa", 0x10005}};
    Result<size_t> adapter_result = size_t{0};
    std::vector<TextureFormat> formats{TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm};
    std::vector<AlphaMode> alpha_modes{AlphaMode::Auto, AlphaMode::Opaque};
    std::shared_ptr<FakeGpu> gpu = std::make_shared<FakeGpu>();
    int devices = 0, surfaces_made = 0;
    bool fail_surface = false;
    Handle next = 1;

    Result<Handle> create_surface(SDL_Window*) override {
        if (fail_surface)
            return fail("surface refused");
        ++surfaces_made;
        return next++;
    }
    void destroy_surface(Handle) override {}
    std::vector<AdapterInfo> adapters() override { return adapter_list; }
    Result<size_t> request_adapter(PowerPreference, Handle) override { return adapter_result; }
    std::vector<TextureFormat> surface_formats(size_t, Handle) override { return formats; }
    std::vector<AlphaMode> surface_alpha_modes(size_t, Handle) override { return alpha_modes; }
    Result<std::shared_ptr<Gpu>> request_device(size_t, const DeviceDescriptor&) override {
        ++devices;
        return std::shared_ptr<Gpu>(gpu);
    }
};

} // namespace vorna::painter::testing
