# Renders the skinned rig of a model export at its first key and in motion,
# with Cycles (denoising off), for a person to look at.
# Usage: blender --background --factory-startup --python fbx_model_render.py -- FILE.fbx FOLDER
import bpy
import math
import sys

fbx, folder = sys.argv[sys.argv.index("--") + 1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.import_scene.fbx(filepath=fbx)
scene = bpy.context.scene
camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
scene.collection.objects.link(camera)
scene.camera = camera
sun = bpy.data.objects.new("Sun", bpy.data.lights.new("Sun", "SUN"))
sun.rotation_euler = (math.radians(40), 0, math.radians(30))
scene.collection.objects.link(sun)
scene.world = bpy.data.worlds.new("World")
scene.world.color = (0.3, 0.3, 0.35)
scene.render.engine = "CYCLES"
scene.cycles.samples = 16
scene.cycles.use_denoising = False
scene.render.resolution_x, scene.render.resolution_y = 480, 480
for frame in (1, 16, 31):
    scene.frame_set(frame)
    hips = next(o for o in scene.objects if o.type == "ARMATURE")
    centre = hips.matrix_world @ hips.pose.bones["Hips"].head
    camera.location = (centre.x + 2.5, centre.y - 3.5, 1.2)
    direction = centre - camera.location
    camera.rotation_euler = direction.to_track_quat("-Z", "Y").to_euler()
    scene.render.filepath = "%s/model_export_frame%02d.png" % (folder, frame)
    bpy.ops.render.render(write_still=True)
