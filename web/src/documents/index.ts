// What other areas use of the documents area.
export { DocumentsTab, type DocumentsTabProps } from './DocumentsTab';
export { fileGeometryDocument, TERRAIN_TARGET, type GeometryDocumentInput, type ProjetosWrite } from './geometryDocument';
export { featuresOf, registerGeoReader, type GeoLayerContent, type GeoReader } from './geoLayers';
export { documentFiles } from './store/documentsRuntime';
export { saveSnapshot, sitePlans, treeFromCache } from './record/tree';
export type { DocEntry, DocumentsTree } from './record/shape';
export { pdfToImages } from './pdf';
export { SitePlanPanel } from './SitePlanPanel';
export { ZoomViewer } from './ZoomViewer';
