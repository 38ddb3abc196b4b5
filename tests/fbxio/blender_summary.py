# Prints what Blender's FBX importer makes of a file: objects, bones, meshes
# with their shape keys and materials, actions, images. Run with
#   blender -b --python blender_summary.py -- file.fbx
import sys

import bpy

path = sys.argv[sys.argv.index("--") + 1]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.fbx(filepath=path)
for o in sorted(bpy.data.objects, key=lambda o: o.name):
    if o.type == "ARMATURE":
        print("ARMATURE", o.name, len(o.data.bones))
    elif o.type == "MESH":
        keys = o.data.shape_keys
        print("MESH", o.name, len(o.data.vertices), "shapes", len(keys.key_blocks) if keys else 0,
              "materials", len(o.data.materials))
    else:
        print("OBJECT", o.type, o.name)
print("ACTIONS", sorted((a.name, tuple(a.frame_range), len(a.fcurves)) for a in bpy.data.actions))
print("IMAGES", sorted((i.name, tuple(i.size)) for i in bpy.data.images))
