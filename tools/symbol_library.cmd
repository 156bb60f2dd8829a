Zoom Window : X -100 Y -100 X 100 Y 100 
Draw Circle Radius 10 : X 0 Y 0 
Draw Line : X -5 Y 7 X 8 Y 0 X -5 Y -7 X -5 Y 7 
Draw Line : X -7 Y -7 X -12 Y -14 X 12 Y -14 X 7 Y -7 
Draw Terminal Allowed 1 Direction Inlet : X -10 Y 0 
Draw Terminal Allowed 1 Direction Outlet : X 10 Y 0 
Draw TextNode Text Height 7 : X -12 Y -22 
Draw Text String #LABEL Nodes : X -12 Y -22 
Define Symbol Name pump : Viewport : X 0 Y 0 
Delete Entity : Viewport 
Draw Line : X -10 Y -6 X -10 Y 6 X 10 Y -6 X 10 Y 6 X -10 Y -6 
Draw Line : X 0 Y 0 X 0 Y 10 
Draw Line : X -5 Y 10 X 5 Y 10 
Draw Terminal Allowed 1 Direction Inlet : X -10 Y 0 
Draw Terminal Allowed 1 Direction Outlet : X 10 Y 0 
Draw TextNode Text Height 7 : X -6 Y -18 
Draw Text String #LABEL Nodes : X -6 Y -18 
Define Symbol Name valve : Viewport : X 0 Y 0 
Delete Entity : Viewport 
Draw Line : X -10 Y -15 X -10 Y 15 
Draw Line : X 10 Y -15 X 10 Y 15 
Draw Arc Radius 10 Start 0 End 180 : X 0 Y 15 
Draw Arc Radius 10 Start 180 End 360 : X 0 Y -15 
Draw Terminal Allowed 1 Direction Inlet : X -10 Y 0 
Draw Terminal Allowed 1 Direction Outlet : X 0 Y 25 X 0 Y -25 
Draw Terminal Allowed 1 Direction Free : X 10 Y 0 
Draw TextNode Text Height 7 : X 14 Y -22 
Draw Text String #LABEL Nodes : X 14 Y -22 
Define Symbol Name vessel : Viewport : X 0 Y 0 
Delete Entity : Viewport 
Draw Circle Radius 6 : X 0 Y 0 
Draw Line : X -6 Y 0 X 6 Y 0 
Draw Terminal Allowed 1 : X 0 Y -6 
Draw TextNode Text Height 5 : X 8 Y -2 
Draw Text String #LABEL Nodes : X 8 Y -2 
Define Symbol Name instrument : Viewport : X 0 Y 0 
Delete Entity : Viewport 
Draw Line : X -4 Y 0 X 4 Y 0 X 0 Y 7 X -4 Y 0 
Draw Line : X 0 Y -1 X 0 Y -2 
Define Symbol Name alarm_host : Viewport : X 0 Y 0 
Delete Entity : Viewport 
Draw Line : X 0 Y 0 X 1 Y 0 X 1 Y 1 X 0 Y 1 X 0 Y 0 
Define Symbol Name dsr : Viewport : X 0 Y 0 
Delete Entity : Viewport 
Draw Line : X 0 Y 0 X 1 Y 0 X 1 Y 1 X 0 Y 1 X 0 Y 0 
Define Symbol Name bar : Viewport : X 0 Y 0 
Delete Entity : Viewport 
Draw Line : X 0 Y 0 X 60 Y 0 X 60 Y 8 X 0 Y 8 X 0 Y 0 
Define Symbol Name button : Viewport : X 0 Y 0 
Delete Entity : Viewport 
