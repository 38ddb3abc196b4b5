# Blender's view of a model export onto a model that does not stand y up:
# every bone of the export, at the initial-pose key, points where the same
# bone of the model points in the model's own file, unanimated.
# Prints "BONES n" (the bones of both), then "WORST degrees name".
# Usage: blender --background --factory-startup --python fbx_model_blender_axes.py -- MODEL.fbx EXPORT.fbx
import math
import sys

import bpy
from mathutils import Vector

model, export = sys.argv[sys.argv.index("--") + 1:]
INITIAL_POSE_FRAME = 1  # the export's key 0


def bone_directions(path, use_anim):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.import_scene.fbx(filepath=path, use_anim=use_anim)
    scene = bpy.context.scene
    scene.frame_set(INITIAL_POSE_FRAME)
    directions = {}
    for arm in (o for o in scene.objects if o.type == "ARMATURE"):
        for bone in arm.pose.bones:
            along = (arm.matrix_world @ bone.matrix).to_3x3() @ Vector((0.0, 1.0, 0.0))
            directions.setdefault(bone.name, along.normalized())
    return directions


before = bone_directions(model, False)
after = bone_directions(export, True)
common = sorted(set(before) & set(after))
worst, where = 0.0, "-"
for name in common:
    cosine = max(-1.0, min(1.0, before[name].dot(after[name])))
    angle = math.degrees(math.acos(cosine))
    if angle > worst:
        worst, where = angle, name
print("BONES", len(common), len(before))
print("WORST", worst, where)
